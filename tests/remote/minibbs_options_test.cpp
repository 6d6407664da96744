// minibbs's command line: the callers' character set and the nodes' watch
// sockets.
#include <gtest/gtest.h>

#include "tools/minibbs/options.h"

namespace minibbs {
namespace {

TEST(MinibbsOptions, CharsetIsAskedForUnlessGiven) {
  struct Case {
    std::vector<std::string> args;
    Charset charset;
  };
  const Case cases[] = {
      {{}, Charset::kAuto},
      {{"--charset", "auto"}, Charset::kAuto},
      {{"--charset", "utf8"}, Charset::kUtf8},
      {{"--guests", "--charset", "cp437"}, Charset::kCp437},
  };
  for (const Case& c : cases) {
    Options options;
    EXPECT_EQ(ParseOptions(c.args, options), "");
    EXPECT_EQ(options.charset, c.charset);
  }
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--charset"}, std::vector<std::string>{"--charset", "latin1"},
        std::vector<std::string>{"--charset", "UTF-8"}}) {
    Options options;
    EXPECT_EQ(ParseOptions(bad, options), "--charset wants auto, utf8 or cp437");
  }
}

TEST(MinibbsOptions, WatchSocketsAreOnUnlessTurnedOff) {
  struct Case {
    std::vector<std::string> args;
    bool watch;
    std::string folder;
  };
  const Case cases[] = {
      {{}, true, ""},  // "watch" in the BBS directory
      {{"--watch-dir", "/srv/bbs/eyes"}, true, "/srv/bbs/eyes"},
      {{"--no-watch"}, false, ""},
      // The last word counts.
      {{"--watch-dir", "eyes", "--no-watch"}, false, ""},
      {{"--no-watch", "--watch-dir", "eyes"}, true, "eyes"},
  };
  for (const Case& c : cases) {
    Options options;
    EXPECT_EQ(ParseOptions(c.args, options), "");
    EXPECT_EQ(options.watch, c.watch);
    EXPECT_EQ(options.watchFolder, c.folder);
  }
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--watch-dir"}, std::vector<std::string>{"--watch-dir", ""}}) {
    Options options;
    EXPECT_EQ(ParseOptions(bad, options), "--watch-dir wants a folder");
  }
}

}  // namespace
}  // namespace minibbs
