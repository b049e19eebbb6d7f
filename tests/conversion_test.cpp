// The two conversions through the built program: the worked example both
// ways, the overwrite question, reports that end a run, and a full disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/prf_builder.h"

namespace {

const std::string kNoProfile = noProfileHead();

const char kToPrf[] =
    "Converting the text file: demo.prt\n         to the prf file: demo.prf\n";
const char kToText[] =
    "Converting the prf file: demo.prf\n       to the text file: demo.prt\n";


TEST(Conversion, DemoBothWaysAndTheOverwriteQuestion) {
  TempDir dir;
  writeFile(dir.file("demo.prt"), kDemoTokens);
  RunResult r = runPendrel(dir, {"demo"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(kNoProfile + kToPrf));
  EXPECT_EQ(readFile(dir.file("demo.prf")), kDemoPrf);

  r = runPendrel(dir, {"demo", "t"}, "y");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(kNoProfile + kToText +
                        "demo.prt already exists. Do you want to overwrite it (y or n)>y\n"));
  EXPECT_EQ(readFile(dir.file("demo.prt")), kDemoText);

  // Asked once, although the version-2 file is written by a second pass.
  r = runPendrel(dir, {"demo"}, "Y");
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
       "just before: \nCourier\ndemo.prt:2:1: error: Expected a smaller number\n",
       ""},
      {"a PRF file of version 5", "t", std::string("Demo\0\x1A\x05\0\x01\0", 10),
       "Incompatible PRF file version (5), requires new Pendrel version.\n", ""},
      {"a PRF file cut short", "t", kDemoPrf.substr(0, 20),
       "Invalid .prf file format (unexpected end of file)\njust before: \n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file(c.mode ? "demo.prf" : "demo.prt"), c.input);
    RunResult r = c.mode ? runPendrel(dir, {"demo", c.mode}) : runPendrel(dir, {"demo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(kNoProfile + (c.mode ? kToText : kToPrf) + c.console));
    std::string output = dir.file(c.mode ? "demo.prt" : "demo.prf");
    EXPECT_EQ(fileExists(output), !c.left.empty());
    EXPECT_EQ(readFile(output), c.left);
  }
}

// Names with blanks and quotes, and a commentary with quotes, come back
// through the text as they went; what the text cannot carry is said, and
// the text written all the same.
TEST(Conversion, TheTextReadsBack) {
  TempDir dir;
  writeFile(dir.file("demo.prt"),
            "\"My \"\"big\"\" LaserJet\"\n1\n\"Courier New\" 50 0 0 30 0 \"\\e(s3T\" \"\"\n"
            "1\n\"\" 1 \"\\e(s3B\" \"\"\n");
  ASSERT_EQ(runPendrel(dir, {"demo"}).status, 0);
  const std::string prf = readFile(dir.file("demo.prf"));
  RunResult r = runPendrel(dir, {"-f", "demo", "t"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(kNoProfile + kToText));
  EXPECT_EQ(readFile(dir.file("demo.prt")),
            crlf("\"My \"\"big\"\" LaserJet\"\n1\n\"Courier New\" 50 0 0 30 0 \"\\e(s3T\" \"\"\n"
                 "1\n\"\" 1 \"\\e(s3B\" \"\"\n"));
  ASSERT_EQ(runPendrel(dir, {"-f", "demo"}).status, 0);
  EXPECT_EQ(readFile(dir.file("demo.prf")), prf);

  writeFile(dir.file("demo.prf"),
            Prf().text("a\nb").byte(0x1A).byte(2).byte(0).byte(0).byte(0).bytes);
  r = runPendrel(dir, {"-f", "demo", "t"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(kNoProfile + kToText +
                        "demo.prf: warning: commentary will not compile back as it is: it holds a "
                        "line feed without a carriage return before it, which the text gives as "
                        "CR LF\n"));
  EXPECT_EQ(readFile(dir.file("demo.prt")), "\"a\r\nb\"\r\n0\r\n0\r\n");
}

// A text conversion that fails leaves the text file as it was, however it
// fails, and makes none where there was none; the console says what it
// always said.
TEST(Conversion, AFailedTextConversionKeepsTheText) {
  // Bytes of no description, whose 0x00 makes their thirteenth a version.
  std::string random;
  for (int i = 0; i < 300; i++) random += (char)(i * 7919 % 251 + 1);
  random[10] = '\0';
  random[12] = 57;
  Prf twoTables;
  twoTables.text("Demo").byte(0x1A).byte(2).byte(1).byte(2);
  twoTables.text("P").byte(50).byte(0).word(0).word(0).byte(0).counted("").counted("");
  for (int j = 0; j < 128; j++) twoTables.word(10);
  const std::string noFonts = Prf().text("Demo").byte(0x1A).byte(2).byte(0).byte(0).bytes;
  struct Row {
    const char* what;
    std::string prf;
    std::string console;  // after the progress lines, before CR LF
  };
  const Row rows[] = {
      {"random bytes", random,
       "Incompatible PRF file version (57), requires new Pendrel version.\n"},
      {"version 5", std::string("Demo\0\x1A\x05\0\x01\0", 10),
       "Incompatible PRF file version (5), requires new Pendrel version.\n"},
      {"101 fonts", Prf().text("Demo").byte(0x1A).byte(2).byte(101).byte(0).bytes,
       "Invalid .prf file format (number of fonts)\njust before: \\000\n"},
      {"a width table count that is wrong", twoTables.bytes,
       "Invalid .prf file format (number of width tables)\njust before: \n"},
      {"16 colour entries", noFonts + "\x10x",
       "Invalid .prf file format (number of colors/general attributes)\njust before: x\n"},
      {"cut short in a font", kDemoPrf.substr(0, 20),
       "Invalid .prf file format (unexpected end of file)\njust before: \n"},
      {"no end of the commentary", "Demo",
       "Invalid .prf file format (unexpected end of file)\njust before: \n"},
  };
  const std::string old = "\"my own\" 0\r\n";
  for (const Row& r : rows) {
    for (bool existing : {true, false}) {
      SCOPED_TRACE(std::string(r.what) + (existing ? ", over a text" : ", no text before"));
      TempDir dir;
      writeFile(dir.file("demo.prf"), r.prf);
      if (existing) writeFile(dir.file("demo.prt"), old);
      RunResult run = runPendrel(dir, {"-f", "demo", "t"});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, crlf(kNoProfile + kToText + r.console));
      EXPECT_EQ(fileExists(dir.file("demo.prt")), existing);
      if (existing) {
        EXPECT_EQ(readFile(dir.file("demo.prt")), old);
      }
    }
  }
  // The end of input at the overwrite question, for a file that converts.
  TempDir dir;
  writeFile(dir.file("demo.prf"), kDemoPrf);
  writeFile(dir.file("demo.prt"), old);
  RunResult run = runPendrel(dir, {"demo", "t"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(readFile(dir.file("demo.prt")), old);
}

// Where a description goes wrong, as the last line of the report names it:
// the start of the token that failed, the end of the file, or where a
// string that never closes began.
TEST(Conversion, ParseErrorsNameTheirPlace) {
  const std::string font = "Courier 50 0 0 30 0 \"\\e(s3T\" \"\"\n";
  std::string shortTable = "Demo\n1\nHelv 42 0 0 0 0 \"\" \"\"\n{";
  for (int i = 0; i < 127; i++) shortTable += i % 32 == 31 ? "10\n" : "10 ";
  shortTable += "}\n";
  struct Case {
    const char* what;
    std::string text;
    std::string report;
  };
  const Case cases[] = {
      {"a typo in a number", "Demo\n1\nCourier 50 0 O 30 0 \"\" \"\"\n",
       "Expecting an integer\njust before: O 30 0 \"\" \"\"\n"
       "demo.prt:3:14: error: Expecting an integer\n"},
      {"a closing quote missing", "Demo\n1\nCourier 50 0 0 30 0 \"\\e(s3T \"\"\n",
       "Unexpected end-of-file\ndemo.prt:3:21: error: Unexpected end-of-file\n"},
      {"a width table too short", shortTable,
       "Expecting an integer\njust before: }\ndemo.prt:7:94: error: Expecting an integer\n"},
      {"a font count too high", "Demo\n2\n" + font,
       "Expecting an integer\njust before: \ndemo.prt:4:1: error: Expecting an integer\n"},
      // The second font's name is read as the count of colours, whose
      // token is the hexadecimal letter C.
      {"a font count too low", "Demo\n1\n" + font + font + "0\n",
       "Expecting an integer\njust before: ourier 50 0 0 30 0 \"\\e(s3T\" \"\"\n0\n"
       "demo.prt:4:1: error: Expecting an integer\n"},
      {"a height that does not fit", "Demo\n1\n\tCourier 300 0 0 30 0 \"\" \"\"\n",
       "Expecting a height from 0 to 255\njust before:  0 0 30 0 \"\" \"\"\n"
       "demo.prt:3:10: error: Expecting a height from 0 to 255\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("demo.prt"), c.text);
    RunResult r = runPendrel(dir, {"demo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(kNoProfile + kToPrf + c.report));
    EXPECT_FALSE(fileExists(dir.file("demo.prf")));
  }
}

// The place names the file as it was opened: with the path typed, or by
// the name typed at the prompt.
TEST(Conversion, ThePlaceNamesTheFileAsOpened) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("d").c_str(), 0755), 0);
  writeFile(dir.file("d/bad.prt"), "Demo x");
  const std::string report = "Expecting an integer\njust before: x";
  RunResult r = runPendrel(dir, {"./d/bad"});
  EXPECT_EQ(r.out, crlf(kNoProfile + "Converting the text file: ./d/bad.prt\n"
                        "         to the prf file: ./d/bad.prf\n" + report +
                        "\n./d/bad.prt:1:6: error: Expecting an integer\n"));
  r = runPendrel(dir, {"missing"}, "d/bad.prt\n");
  const std::string tail = crlf(report + "\nd/bad.prt:1:6: error: Expecting an integer\n");
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail);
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
    RunResult r = runPendrel(dir, {"demo", mode}, "n/dev/full\ny");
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
