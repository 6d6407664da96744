// The environment DOS gets from the host's: no host PATH, COMSPEC and PATH
// from the settings.
#include "host/dos_environment.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(DosEnvironment, HostPathStaysOutAndTheSettingsGiveComspecAndPath) {
  struct Case {
    std::vector<std::string> settings;
    std::vector<std::string> host;
    std::vector<std::string> dos;
  };
  const Case cases[] = {
      {{},
       {"HOME=/root", "PATH=/usr/bin:/bin", "TERM=xterm"},
       {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", "HOME=/root", "TERM=xterm"}},
      {{"VPC_COMSPEC=C:\\DOS\\COMMAND.COM", "VPC_PATH=C:\\DOS;Z:\\"},
       {"path=/bin", "Comspec=/bin/sh", "PCEXPRESS=C:\\PCE", "PATHEXT=.COM"},
       {"COMSPEC=C:\\DOS\\COMMAND.COM", "PATH=C:\\DOS;Z:\\", "PCEXPRESS=C:\\PCE", "PATHEXT=.COM"}},
      {{"VPC_PATH="}, {"PATH=/bin"}, {"COMSPEC=Z:\\COMMAND.COM"}},
  };
  for (const Case& c : cases) {
    HostSettings settings;
    std::vector<std::string> unknown;
    ASSERT_EQ(ParseSettings(c.settings, HostFacts{}, settings, unknown), "");
    EXPECT_EQ(DosEnvironment(c.host, settings), c.dos);
  }
}

}  // namespace
}  // namespace host
