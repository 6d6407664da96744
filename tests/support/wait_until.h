// Waiting in a test for something another process does.
#pragma once
#include <chrono>
#include <functional>

namespace testsupport {

// How long a test waits for another process to show something. Long
// enough for a loaded machine and the sanitizers: it only turns a hang
// into a failure.
constexpr std::chrono::milliseconds kShowWait = std::chrono::seconds(15);

// Asks condition every `poll` until it holds (true) or limit has passed
// (false, after one last look).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kShowWait,
               std::chrono::milliseconds poll = std::chrono::milliseconds(20));

}  // namespace testsupport
