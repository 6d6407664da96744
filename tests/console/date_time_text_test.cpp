#include <gtest/gtest.h>

#include "console/format.h"
#include "host/drive_host_folder.h"
#include "pc/core/clock.h"
#include "pc/core/machine.h"
#include "pc/dos/dos.h"
#include "pc/util/calendar.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// A machine whose DOS clock stands at the given local date and time.
void BootAt(int year, int month, int day, int hour, int minute, int second) {
  pc::MachineConfig config;
  host::PutHostRootOnDriveC(config);
  config.clock.mode = pc::ClockMode::kManual;
  config.clock.startLocalSeconds =
      pc::DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  pc::ResetMachine(config);
  pc::InstallDos();
}

TEST(TimeString, TwelveAndTwentyFourHourForms) {
  struct Case {
    int hour, minute, second;
    char style;
    const char* text;
  };
  const Case cases[] = {
      {9, 5, 7, 'U', "9:05:07 a.m."},    {12, 0, 0, 'u', "12:00:00 p.m."},
      {13, 30, 0, 'U', " 1:30:00 p.m."}, {0, 15, 0, 'U', "0:15:00 a.m."},
      {0, 0, 5, 'u', "0:00:05 a.m."},    {22, 0, 0, 'U', "10:00:00 p.m."},
      {23, 59, 1, 'U', "11:59:01 p.m."}, {11, 59, 59, 'U', "11:59:59 a.m."},
      {9, 5, 7, 'E', "9:05:07"},         {23, 59, 1, 'E', "23:59:01"},
      {0, 0, 5, 'x', "0:00:05"},
  };
  for (const Case& c : cases) {
    BootAt(1996, 12, 21, c.hour, c.minute, c.second);
    EXPECT_EQ(TimeString(c.style), c.text) << c.hour << ":" << c.minute << ":" << c.second;
  }
}

TEST(DateString, LongShortAndNumericForms) {
  struct Case {
    int year, month, day;
    char style;
    const char* text;
  };
  const Case cases[] = {
      {1996, 12, 21, 'L', "Saturday December 21, 1996"},
      {1996, 12, 21, 'M', "Sat 1996-12-21"},
      {1996, 12, 21, 'U', "12/21/96"},
      {1996, 12, 21, 'E', "96-12-21"},
      {1997, 2, 1, 'm', "Sat 1997-02-01"},
      {1997, 2, 1, 'l', "Saturday February 1, 1997"},
      {1997, 2, 1, 'u', "02/01/97"},
      {1997, 2, 1, 'z', "97-02-01"},
      {2005, 3, 9, 'L', "Wednesday March 9, 2005"},
      {2005, 3, 9, 'M', "Wed 2005-03-09"},
      {2005, 3, 9, 'U', "03/09/05"},
  };
  for (const Case& c : cases) {
    BootAt(c.year, c.month, c.day, 10, 0, 0);
    EXPECT_EQ(DateString(c.style), c.text)
        << c.year << "-" << c.month << "-" << c.day << " " << c.style;
  }
}

}  // namespace
