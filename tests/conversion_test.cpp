// The two conversions through the built program: the worked example both
// ways, the overwrite question, reports that end a run, and a full disk.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness.h"
#include "tests/support/prf_builder.h"

namespace {

const std::string kNoProfile = noProfileHead();

const char kToPrf[] =
    "Converting the text file: demo.prt\n         to the prf file: demo.prf\n";
const char kToText[] =
    "Converting the prf file: demo.prf\n       to the text file: demo.prt\n";


RunResult run(const TempDir& dir, const std::vector<std::string>& args,
              const std::string& input = "") {
  RunOptions opt;
  opt.cwd = dir.path();
  opt.input = input;
  opt.noInput = input.empty();
  opt.unsetEnv = {"PATH"};
  return runProgram(pendrelPath(), args, opt);
}

TEST(Conversion, DemoBothWaysAndTheOverwriteQuestion) {
  TempDir dir;
  writeFile(dir.file("demo.prt"), kDemoTokens);
  RunResult r = run(dir, {"demo"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(kNoProfile + kToPrf));
  EXPECT_EQ(readFile(dir.file("demo.prf")), kDemoPrf);

  r = run(dir, {"demo", "t"}, "y");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(kNoProfile + kToText +
                        "demo.prt already exists. Do you want to overwrite it (y or n)>y\n"));
  EXPECT_EQ(readFile(dir.file("demo.prt")), kDemoText);

  // Asked once, although the version-2 file is written by a second pass.
  r = run(dir, {"demo"}, "Y");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(kNoProfile + kToPrf +
                        "demo.prf already exists. Do you want to overwrite it (y or n)>Y\n"));
  EXPECT_EQ(readFile(dir.file("demo.prf")), kDemoPrf);
}

TEST(Conversion, ReportsThatEndTheRun) {
  struct Case {
    const char* what;
    const char* mode;  // nullptr: text to PRF
    std::string input;
    std::string console;  // after the progress lines
    std::string left;     // the output file left behind ("": none)
  };
  const Case cases[] = {
      {"too many fonts", nullptr, "Demo\n101\nCourier",
       "Too many fonts: there must be 100 or less\nExpected a smaller number\n"
       "just before: \nCourier",
       ""},
      {"a PRF file of version 5", "t", std::string("Demo\0\x1A\x05\0\x01\0", 10),
       "Incompatible PRF file version (5), requires new Pendrel version.\n", "\"Demo\"\r\n"},
      {"a PRF file cut short", "t", kDemoPrf.substr(0, 20),
       "Invalid .prf file format (unexpected end of file)\njust before: ",
       "\"Demo\"\r\n1\r\nCourier 50 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file(c.mode ? "demo.prf" : "demo.prt"), c.input);
    RunResult r = c.mode ? run(dir, {"demo", c.mode}) : run(dir, {"demo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(kNoProfile + (c.mode ? kToText : kToPrf) + c.console));
    std::string output = dir.file(c.mode ? "demo.prt" : "demo.prf");
    EXPECT_EQ(fileExists(output), !c.left.empty());
    EXPECT_EQ(readFile(output), c.left);
  }
}

TEST(Conversion, FullDiskEndsWithStatus1) {
  // Refuse to overwrite, name /dev/full at the retry prompt, and agree.
  const std::string dialogue =
      "demo.%s already exists. Do you want to overwrite it (y or n)>n\n"
      "Can't open file demo.%s; try another name>/dev/full\r\n"
      "/dev/full already exists. Do you want to overwrite it (y or n)>y\n"
      "Error writing the file /dev/full: the disk may be full\n";
  for (const char* mode : {"p", "t"}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    writeFile(dir.file("demo.prt"), kDemoTokens);
    writeFile(dir.file("demo.prf"), kDemoPrf);
    RunResult r = run(dir, {"demo", mode}, "n/dev/full\ny");
    bool toPrf = mode[0] == 'p';
    std::string expected = dialogue;
    const char* ext = toPrf ? "prf" : "prt";
    for (int i = 0; i < 2; i++) expected.replace(expected.find("%s"), 2, ext);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(kNoProfile + (toPrf ? kToPrf : kToText) + expected));
    // The refused file is untouched.
    EXPECT_EQ(readFile(dir.file(toPrf ? "demo.prf" : "demo.prt")),
              toPrf ? kDemoPrf : std::string(kDemoTokens));
  }
}

}  // namespace
