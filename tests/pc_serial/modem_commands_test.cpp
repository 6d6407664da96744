// The command collector and the line parser on their own.
#include "pc/serial/modem_commands.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

std::vector<CollectResult> Feed(CommandCollector& c, std::string_view bytes) {
  std::vector<CollectResult> results;
  for (char b : bytes) {
    CollectResult r = CollectCommandByte(c, uint8_t(b), '\r', '\b');
    if (r != CollectResult::kNone) results.push_back(r);
  }
  return results;
}

TEST(ModemCommandCollector, ResumesAtAnyByte) {
  CommandCollector c;
  EXPECT_TRUE(Feed(c, "noise a").empty());
  EXPECT_TRUE(Feed(c, "tDT12").empty());  // "at" split over two feeds
  EXPECT_EQ(Feed(c, "3\r"), std::vector{CollectResult::kLineReady});
  EXPECT_EQ(CollectedLine(c), "DT123");
  EXPECT_EQ(Feed(c, "AAT\b\bZ\r"), std::vector{CollectResult::kLineReady});
  EXPECT_EQ(CollectedLine(c), "Z");  // backspace stops at the start of the line
  EXPECT_EQ(Feed(c, "A/"), std::vector{CollectResult::kRepeatLast});
}

TEST(ModemCommandParser, SplitsCommands) {
  std::vector<ModemCommand> cmds;
  ASSERT_TRUE(ParseCommandLine("E0 v1&C1S0=2S7?&d2X4DT 555,1;", cmds));
  ASSERT_EQ(cmds.size(), 8u);
  EXPECT_EQ(cmds[0].letter, 'E');
  EXPECT_EQ(cmds[0].number, 0);
  EXPECT_EQ(cmds[1].letter, 'V');
  EXPECT_EQ(cmds[2].prefix, '&');
  EXPECT_EQ(cmds[2].letter, 'C');
  EXPECT_EQ(cmds[3].kind, ModemCommand::Kind::kSetRegister);
  EXPECT_EQ(cmds[3].number, 0);
  EXPECT_EQ(cmds[3].value, 2);
  EXPECT_EQ(cmds[4].kind, ModemCommand::Kind::kQueryRegister);
  EXPECT_EQ(cmds[4].number, 7);
  EXPECT_EQ(cmds[5].letter, 'D');
  EXPECT_EQ(cmds[5].prefix, '&');
  EXPECT_EQ(cmds[6].number, 4);
  EXPECT_EQ(cmds[7].kind, ModemCommand::Kind::kDial);
  EXPECT_EQ(cmds[7].dial, "T555,1;");
}

TEST(ModemCommandParser, RejectsWhatIsNoCommand) {
  for (const char* line : {"E0!", "&", "&1", "S1=999", "X99999999999", "1"}) {
    std::vector<ModemCommand> cmds;
    EXPECT_FALSE(ParseCommandLine(line, cmds)) << line;
  }
}

}  // namespace
}  // namespace pc
