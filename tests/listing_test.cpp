// The list mode end to end: the printer bytes through the capture file and
// the console, for each command family.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "pendrel/printer/listing_test_support.h"
#include "tests/support/harness.h"

namespace {
const char kPrinting[] = "Printing a summary to your printer.  Make sure the printer is online.\n";

std::string profile(const std::string& model, const std::string& port = "file") {
  return "1: " + model + " " + port + ", 2: 80, 3: 24, 4: 8, 5: 8 32 8; 6: x, 7: y, 8: z";
}

RunResult list(const TempDir& dir, const std::string& model, const std::string& prf) {
  writeFile(dir.file("quiltype.pro"), profile(model));
  if (!prf.empty()) writeFile(dir.file("demo.prf"), prf);
  RunOptions opt;
  opt.cwd = dir.path();
  opt.noInput = true;
  return runProgram(pendrelPath(), {"demo", "list"}, opt);
}

// What the run shows from the list mode on (the banner comes before).
std::string listConsole(const std::string& out) {
  std::size_t at = out.find(crlf(kPrinting));
  return at == std::string::npos ? "(no list mode) " + out : out.substr(at);
}

// A font's line; a label of 54 columns or more has its sample on a line of
// its own.
std::string fontLine(const Family& f, int i, const std::string& text, const std::string& select,
                     const std::string& select0) {
  std::string label = i <= 9 ? "\\fn\\f" + std::to_string(i) + " is: "
                             : "\\fn\\fx" + std::to_string(i) + " is: ";
  std::string end = label.size() + text.size() >= 54 ? f.newline : "";
  return label + text + end + "\r" + col56(std::to_string(i)) + ": " + select + "Quillotype" +
         select0 + f.defaultFont + f.newline;
}

std::string head(const Family& f, const std::string& commentary) {
  return f.init + f.defaultFont + ".prf file: demo.prf  (" + commentary + ")" + f.newline +
         f.newline + "The native font numbers for this .prf file are as follows" + f.newline +
         f.newline;
}

const std::string kSel0("\x1b(s3T");
const std::string kNulLf("\x1b\0\n(s1S", 7);

TEST(ListMode, HpModelVersion2WithColourEntries) {
  TempDir dir;
  std::string attr0("\x1b&v\0\n1S", 7);
  std::string prf = prfFile(
      2, "Demo fonts",
      {{"Courier", 50, 0, 0, 30, 0, kSel0, "fixed", {}},
       {"Times Roman", 42, 1, -1, 0, 3, kNulLf, "", widthRun(128, -50)},
       {"Bold", 60, 4, 0, 18, 0, "B", "", {}}},
      {{"Red", 1, attr0, "red ink"}, {"Underline", 2, "\x1b&d0D", ""}});
  RunResult r = list(dir, "laserjetii", prf);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out), crlf(std::string(kPrinting) + "Demo fonts\n\n"));
  Family f = familyFor(0x115);
  std::string expected =
      f.reset + kSel0 + head(f, "Demo fonts") +
      fontLine(f, 0, "Courier, 12 points, 10.0 cpi", kSel0, kSel0) +
      fontLine(f, 1, "Times Roman, 10 points, italic, proportional", kNulLf, kSel0) +
      // 60 dots high: 10 more above its line, 5 below
      f.down(10) + fontLine(f, 2, "Bold, 14 points, bold, 16.7 cpi", "B", kSel0) + f.down(5) +
      f.newline +
      "The Color/Attribute numbers for this .prf file are as follows" + f.newline + f.newline +
      "\\e0 is: Red\r" + col56("0") + ": " + attr0 + "Quillotype" + attr0 + f.newline +
      "\\e1 is: Underline\r" + col56("1") + ": \x1b&d0DQuillotype" + attr0 + f.newline +
      f.newline + "\x0c" + f.reset;
  EXPECT_EQ(readFile(dir.file("quilprn.cap")), expected);
}

TEST(ListMode, CanonModelVersion4PastNineFonts) {
  TempDir dir;
  std::vector<TestFont> fonts;
  for (int i = 0; i < 12; i++)
    fonts.push_back({"N" + std::to_string(i), 50, 0, i, i == 10 ? -0 : 25, 0,
                     "\x9b" + std::to_string(i) + "m", "",
                     i == 10 ? widthRun(256, -50) : std::vector<int>{}});
  RunResult r = list(dir, "canon", prfFile(4, "", fonts, {}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out), crlf(std::string(kPrinting) + "\n\n"));
  Family f = familyFor(0x132);
  std::string sel0 = "\x9b" "0m";
  std::string expected = f.reset + sel0 + head(f, "");
  for (int i = 0; i < 12; i++)
    expected += fontLine(f, i, "N" + std::to_string(i) + ", 12 points, " +
                                   (i == 10 ? "proportional" : "12.0 cpi"),
                         "\x9b" + std::to_string(i) + "m", sel0);
  expected += f.newline + f.newline + f.newline + "\x0c" + f.reset;
  EXPECT_EQ(readFile(dir.file("quilprn.cap")), expected);
}

TEST(ListMode, CustomTypeMixesTheFamiliesVersion1) {
  // 0320 is 0x140: HP set-up and reset, Canon default font and moves.
  TempDir dir;
  std::string prf = prfFile(1, "old", {{"Line", 25, 1, 0, 0, 0, "", "", widthRun(128, -50)}},
                            {}, false) + "ignored";
  RunResult r = list(dir, "0320", prf);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out), crlf(std::string(kPrinting) + "old\n"));
  Family f = familyFor(0x140);
  ASSERT_EQ(f.init, "\x1b&l.16C\x1b&k.4H");
  ASSERT_EQ(f.newline, "\r\x9b" "50e");
  std::string expected = f.reset + head(f, "old") +
                         fontLine(f, 0, "Line, 6 points, italic, proportional", "", "") +
                         f.newline + f.newline + "\x0c" + f.reset;
  EXPECT_EQ(readFile(dir.file("quilprn.cap")), expected);
}

TEST(ListMode, FirstLaserJetMovesInRows) {
  TempDir dir;
  RunResult r = list(dir, "laserjet", prfFile(2, "x", {{"C", 50, 0, 0, 30, 0, "c", "", {}}}, {}));
  EXPECT_EQ(r.status, 0);
  Family f = familyFor(0x110);
  EXPECT_EQ(readFile(dir.file("quilprn.cap")),
            f.reset + "c" + head(f, "x") + fontLine(f, 0, "C, 12 points, 10.0 cpi", "c", "c") +
                f.newline + f.newline + f.newline + "\x0c" + f.reset);
}

// Nothing of a file that is not whole is printed: the job is not sent.
TEST(ListMode, MissingAndUnusableFiles) {
  std::string v5 = prfFile(2, "new", {});
  v5[5] = 5;
  std::string cut = prfFile(2, "cut", {{"C", 50, 0, 0, 30, 0, "c", "", {}}}).substr(0, 12);
  struct Row {
    const char* what;
    std::string prf;
    std::string console;
  };
  const Row rows[] = {
      {"missing", "",
       "Can't find the .prf file 'demo.prf'.  Not using multiple native fonts.\n"
       "Can't find the .prf file 'demo.prf'.  Not using multiple native fonts.\n"},
      {"version 5", v5,
       "new\nIncompatible PRF file version (5), native fonts not available.\n"
       "Incompatible PRF file version (5), native fonts not available.\n"},
      {"cut short", cut,
       "cut\nThe .prf file 'demo.prf' ends too early, native fonts not available.\n"
       "The .prf file 'demo.prf' ends too early, native fonts not available.\n"},
  };
  for (const char* model : {"laserjetii", "canon"}) {
    for (const Row& row : rows) {
      TempDir dir;
      RunResult r = list(dir, model, row.prf);
      EXPECT_EQ(r.status, 1) << model << ": " << row.what;
      EXPECT_EQ(listConsole(r.out), crlf(kPrinting + row.console)) << row.what;
      EXPECT_TRUE(fileExists(dir.file("quilprn.cap"))) << row.what;
      EXPECT_EQ(readFile(dir.file("quilprn.cap")), "") << row.what;
    }
  }
}

// Writes bytes into the FIFO once, from a child of its own; the child gives
// up after a few seconds if nobody opens the FIFO.
pid_t feedFifo(const std::string& fifo, const std::string& bytes) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  alarm(10);
  int fd = open(fifo.c_str(), O_WRONLY);
  ssize_t n = fd < 0 ? -1 : write(fd, bytes.data(), bytes.size());
  _exit(n == (ssize_t)bytes.size() ? 0 : 1);
}

// The PRF file read once for both passes: through a FIFO, and through a
// pipe (standard input, by a link to /dev/stdin), the run shows and prints
// what it does for a regular file.
TEST(ListMode, PrfThroughAFifoOrAPipe) {
  std::string prf = prfFile(
      2, "Demo", {{"Courier", 50, 0, 0, 30, 0, kSel0, "", {}},
                  {"Times", 42, 1, -1, 0, 3, kNulLf, "", widthRun(128, 10)}},
      {{"Red", 1, "\x1b&v1S", ""}});
  TempDir plain;
  RunResult expected = list(plain, "laserjetii", prf);
  ASSERT_EQ(expected.status, 0);
  ASSERT_EQ(listConsole(expected.out), crlf(std::string(kPrinting) + "Demo\n\n"));
  std::string capture = readFile(plain.file("quilprn.cap"));
  ASSERT_NE(capture.find("\\e0 is: Red"), std::string::npos);

  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "pipe");
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), profile("laserjetii"));
    RunOptions opt;
    opt.cwd = dir.path();
    opt.timeoutSeconds = 5;  // a second open of the FIFO would wait for ever
    pid_t writer = -1;
    if (fifo) {
      ASSERT_EQ(mkfifo(dir.file("demo.prf").c_str(), 0644), 0);
      writer = feedFifo(dir.file("demo.prf"), prf);
      opt.noInput = true;
    } else {
      ASSERT_EQ(symlink("/dev/stdin", dir.file("demo.prf").c_str()), 0);
      opt.input = prf;
    }
    RunResult r = runProgram(pendrelPath(), {"demo", "list"}, opt);
    if (writer > 0) {
      int status = 0;
      ASSERT_EQ(waitpid(writer, &status, 0), writer);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(readFile(dir.file("quilprn.cap")), capture);
  }
}
}  // namespace
