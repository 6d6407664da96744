// The idle point's host side on real descriptors: a wait ends when input
// arrives or at the timeout, callbacks see what is ready, timers run once due.
#include "host/poller.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "pc/core/machine.h"

namespace host {
namespace {

constexpr int64_t kMs = 1'000'000;

class PollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPoller();
    ASSERT_EQ(pipe(fds), 0);
  }
  void TearDown() override {
    ClearPoller();
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2];
};

TEST_F(PollerTest, InputEndsTheWaitAndReachesItsCallback) {
  std::string got;
  RegisterFd(fds[0], POLLIN, [&](short revents) {
    EXPECT_TRUE(revents & POLLIN);
    char buf[16];
    ssize_t n = read(fds[0], buf, sizeof buf);
    got.append(buf, size_t(n > 0 ? n : 0));
  });
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  int64_t start = HostNowNs();
  WaitForHostEvents(10'000 * kMs);  // would be ten seconds without the input
  EXPECT_LT(HostNowNs() - start, 5'000 * kMs);
  EXPECT_EQ(got, "k");

  // Nothing ready: the wait lasts the timeout and calls nobody.
  got.clear();
  start = HostNowNs();
  WaitForHostEvents(30 * kMs);
  EXPECT_GE(HostNowNs() - start, 30 * kMs);
  EXPECT_EQ(got, "");
}

TEST_F(PollerTest, UnregisteredAndReplacedDescriptors) {
  int first = 0, second = 0;
  RegisterFd(fds[0], POLLIN, [&](short) { ++first; });
  RegisterFd(fds[0], POLLIN, [&](short) {
    ++second;
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 1);
  });
  ASSERT_EQ(write(fds[1], "a", 1), 1);
  WaitForHostEvents(1000 * kMs);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  UnregisterFd(fds[0]);
  ASSERT_EQ(write(fds[1], "b", 1), 1);
  WaitForHostEvents(0);
  EXPECT_EQ(second, 1);
}

TEST_F(PollerTest, TimerShortensTheWaitAndRunsWhenDue) {
  int64_t due = HostNowNs() + 20 * kMs;
  int fired = 0;
  AddHostTimer([&] { return fired ? kNoHostDeadline : due; }, [&] { ++fired; });
  int beforeWait = 0;
  AddBeforeWait([&] { ++beforeWait; });
  int64_t start = HostNowNs();
  WaitForHostEvents(10'000 * kMs);
  EXPECT_LT(HostNowNs() - start, 5'000 * kMs);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(beforeWait, 1);
}

TEST_F(PollerTest, ClosedDescriptorIsDropped) {
  int calls = 0;
  int fd = dup(fds[0]);
  RegisterFd(fd, POLLIN, [&](short revents) {
    EXPECT_TRUE(revents & POLLNVAL);
    ++calls;
  });
  close(fd);
  WaitForHostEvents(1000 * kMs);
  WaitForHostEvents(0);
  EXPECT_EQ(calls, 1);
}

// The wait says whether anything came (a ready descriptor, a timer that ran),
// and as the machine's host the poller tells the machine so: what a callback
// put into a device without an interrupt keeps the next wait from sleeping.
// A stop signal's handler may run just before a wait begins, after the
// machine last looked for a stop: the wake it leaves ends that wait, once.
TEST_F(PollerTest, AWakeLeftBeforeTheWaitEndsItOnce) {
  PrepareHostWake();
  WakeHostWait();
  WakeHostWait();
  int64_t start = HostNowNs();
  EXPECT_TRUE(WaitForHostEvents(60'000 * kMs));  // a minute without the wake
  EXPECT_LT(HostNowNs() - start, 30'000 * kMs);
  // Both wakes were taken by that wait: the next one runs to its timeout.
  EXPECT_FALSE(WaitForHostEvents(1 * kMs));
}

TEST_F(PollerTest, WaitSaysWhetherAnythingCame) {
  RegisterFd(fds[0], POLLIN, [&](short) {
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 1);
  });
  EXPECT_FALSE(WaitForHostEvents(0));
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  EXPECT_TRUE(WaitForHostEvents(1000 * kMs));
  int fired = 0;
  int64_t due = HostNowNs();
  AddHostTimer([&] { return fired ? kNoHostDeadline : due; }, [&] { ++fired; });
  EXPECT_TRUE(WaitForHostEvents(1000 * kMs));
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(WaitForHostEvents(0));

  pc::ResetMachine();
  Poller poller;
  uint64_t before = pc::TheIdle().arrivals;
  poller.WaitForEvents(0);
  EXPECT_EQ(pc::TheIdle().arrivals, before);
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  poller.WaitForEvents(1000 * kMs);
  EXPECT_EQ(pc::TheIdle().arrivals, before + 1);
}

}  // namespace
}  // namespace host
