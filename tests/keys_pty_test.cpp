// The key layer on a real terminal: keys arrive one at a time with the
// terminal's echo off, Enter is a carriage return, and the saved terminal
// settings come back however the program ends.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/harness.h"
#include "tests/support/pty.h"

namespace {

const char kPrompt[] =
    "Can't open file missing.prt (No such file or directory); try another name>";

TEST(KeysOnATerminal, OneAtATimeWithoutTheTerminalsEcho) {
  TempDir dir;
  PtyRun run(pendrelPath(), {"missing"}, {dir.path()});
  struct termios before = run.initial();
  ASSERT_TRUE(before.c_lflag & ICANON);
  ASSERT_TRUE(run.waitFor(kPrompt));
  struct termios during = run.settings();
  EXPECT_FALSE(during.c_lflag & ICANON);
  EXPECT_FALSE(during.c_lflag & ECHO);
  EXPECT_TRUE(during.c_lflag & ISIG);

  // A key without Enter arrives at once, echoed by the program alone.
  std::size_t start = run.mark();
  run.type("x");
  ASSERT_TRUE(run.waitFor("x"));
  run.type("\x7f");
  ASSERT_TRUE(run.waitFor("\b \b"));
  // Enter is the carriage return alone: the line ends, the prompt comes back.
  run.type("zz\r");
  const std::string again = "Can't open file zz (No such file or directory); try another name>";
  ASSERT_TRUE(run.waitFor(again));
  // Each key once (the terminal's echo is off); the terminal itself turns
  // the program's line feed into CR LF.
  EXPECT_EQ(run.seenSince(start), "x\b \bzz\r\r\r\n" + again);

  run.type("\x03");  // Ctrl-C
  EXPECT_EQ(run.wait(), 128 + SIGINT);
  EXPECT_TRUE(run.signaled());
  struct termios after = run.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(KeysOnATerminal, SettingsRestoredAtANormalEnd) {
  TempDir dir;
  writeFile(dir.file("demo.prt"), "\"Demo\" 0");
  PtyRun run(pendrelPath(), {"missing"}, {dir.path()});
  struct termios before = run.initial();
  ASSERT_TRUE(run.waitFor(kPrompt));
  run.type("demo.prt\r");
  EXPECT_EQ(run.wait(), 0);
  EXPECT_TRUE(fileExists(dir.file("missing.prf")));
  struct termios after = run.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

}  // namespace
