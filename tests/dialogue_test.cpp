// The file dialogues as a user meets them: retry prompts with line editing,
// the overwrite question with wrong keys, and the end of the input.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/harness.h"
#include "tests/support/prf_builder.h"

namespace {

const std::string kHead = noProfileHead();


TEST(Dialogue, RetryPromptWithLineEditing) {
  TempDir dir;
  writeFile(dir.file("demo.prt"), kDemoTokens);
  // Enter alone, then a name typed with a slip mended by backspace.
  RunResult r = runPendrel(dir, {"missing"}, "\r\b" "demx\bo.prt\r");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(kHead +
                        "Converting the text file: missing.prt\n"
                        "         to the prf file: missing.prf\n"
                        "Can't open file missing.prt; try another name>") +
                       "\r\r\n" + "Can't open file ; try another name>" + "\b\a" +
                       "demx\b \bo.prt\r\r\n");
  EXPECT_EQ(readFile(dir.file("missing.prf")), kDemoPrf);
}

TEST(Dialogue, OverwriteQuestionWithWrongKeysThenRefusal) {
  TempDir dir;
  writeFile(dir.file("demo.prt"), kDemoTokens);
  writeFile(dir.file("demo.prf"), "keep me");
  // Piped input: each line feed is an Enter.
  RunResult r = runPendrel(dir, {"demo"}, "qNother.prf\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(kHead +
                        "Converting the text file: demo.prt\n"
                        "         to the prf file: demo.prf\n"
                        "demo.prf already exists. Do you want to overwrite it (y or n)>q\n"
                        "\aTry again\n"
                        "Do you want to overwrite it (y or n)>N\n"
                        "Can't open file demo.prf; try another name>other.prf\r\n"));
  EXPECT_EQ(readFile(dir.file("demo.prf")), "keep me");
  EXPECT_EQ(readFile(dir.file("other.prf")), kDemoPrf);
}

TEST(Dialogue, OverwriteAccepted) {
  TempDir dir;
  writeFile(dir.file("demo.prt"), kDemoTokens);
  writeFile(dir.file("demo.prf"), "old");
  RunResult r = runPendrel(dir, {"demo"}, "Y");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("(y or n)>Y\r\n"), std::string::npos);
  EXPECT_EQ(readFile(dir.file("demo.prf")), kDemoPrf);
}

TEST(Dialogue, EndOfInputAtAPromptEndsTheRun) {
  TempDir dir;
  writeFile(dir.file("demo.prf"), "old");
  writeFile(dir.file("demo.prt"), kDemoTokens);
  for (bool closed : {true, false}) {
    RunResult r = closed ? runPendrel(dir, {"missing"}) : runPendrel(dir, {"missing"}, "nam");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(r.out.size() - 36), "\r\nEnd of input: no answer to read.\r\n");
    r = closed ? runPendrel(dir, {"demo"}) : runPendrel(dir, {"demo"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(dir.file("demo.prf")), "old");
  }
}

}  // namespace
