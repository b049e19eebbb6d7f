// The file dialogues as a user meets them: retry prompts with line editing,
// the overwrite question with wrong keys, and the end of the input.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/prf_builder.h"

namespace {

// Expected start of the console text in tests that compare it whole. It holds plain line feeds, so
// it must pass through crlf() with the lines after it.
const std::string kHead = noProfileHead();


TEST(Dialogue, RetryPromptWithLineEditing) {
  TempDir dir;
  writeFile(dir.file("demo.prt"), kDemoTokens);
  // Backspace on the empty line, then a name typed with a slip mended.
  RunResult r = runPendrel(dir, {"missing"}, "\b" "demx\bo.prt\r");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(kHead +
                        "Converting the text file: missing.prt\n"
                        "         to the prf file: missing.prf\n"
                        "Can't open file missing.prt (No such file or directory); try another "
                        "name>") +
                       "\b\a" + "demx\b \bo.prt\r\r\n");
  EXPECT_EQ(readFile(dir.file("missing.prf")), kDemoPrf);
}

// Enter alone at a name prompt ends the run, whatever the prompt is for,
// and nothing is written; a name on the command line, even an empty one,
// is never that answer.
TEST(Dialogue, EnterAloneAtANamePromptEndsTheRun) {
  const std::string noName = "\r\r\nNo name given: nothing done.\r\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string keys;
    std::string console;  // from the progress lines on
  } rows[] = {
      {"the description", {"missing"}, "\r",
       "Converting the text file: missing.prt\n         to the prf file: missing.prf\n"
       "Can't open file missing.prt (No such file or directory); try another name>"},
      {"the PRF file, by LF", {"missing", "t"}, "\n",
       "Converting the prf file: missing.prf\n       to the text file: missing.prt\n"
       "Can't open file missing.prf (No such file or directory); try another name>"},
      {"the output after a no", {"demo"}, "n\r",
       "Converting the text file: demo.prt\n         to the prf file: demo.prf\n"
       "demo.prf already exists. Do you want to overwrite it (y or n)>n\n"
       "Can't open file demo.prf; try another name>"},
      {"a name typed and taken back", {"demo"}, "nab\b\b\r",
       "Converting the text file: demo.prt\n         to the prf file: demo.prf\n"
       "demo.prf already exists. Do you want to overwrite it (y or n)>n\n"
       "Can't open file demo.prf; try another name>ab\b \b\b \b"},
      {"the check", {"missing", "check"}, "\r",
       "Checking the text file: missing.prt\n"
       "Can't open file missing.prt (No such file or directory); try another name>"},
      {"the empty stem", {""}, "\r",
       "Converting the text file: .prt\n         to the prf file: .prf\n"
       "Can't open file .prt (No such file or directory); try another name>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeFile(dir.file("demo.prt"), kDemoTokens);
    writeFile(dir.file("demo.prf"), "old");
    RunResult r = runPendrel(dir, row.args, row.keys);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(kHead + row.console) + noName);
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"demo.prf", "demo.prt"}));
    EXPECT_EQ(readFile(dir.file("demo.prf")), "old");
  }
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
