// The list mode end to end: the printer bytes through the capture file and
// the console, for each command family.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/prf_builder.h"

namespace {
const char kPrinting[] = "Printing a summary to your printer.  Make sure the printer is online.\n";
const char kInCapture[] = "The summary is in the capture file quilprn.cap.\n";

std::string profile(const std::string& model, const std::string& port = "file") {
  return "1: " + model + " " + port + ", 2: 80, 3: 24, 4: 8, 5: 8 32 8; 6: x, 7: y, 8: z";
}

RunResult list(const TempDir& dir, const std::string& model, const std::string& prf) {
  writeFile(dir.file("quiltype.pro"), profile(model));
  if (!prf.empty()) writeFile(dir.file("demo.prf"), prf);
  return runPendrel(dir, {"demo", "list"});
}

// What the run shows from the list mode on (the banner comes before).
std::string listConsole(const std::string& out) {
  std::size_t at = out.find(crlf(kPrinting));
  // Without the marker the whole output is kept behind a prefix, so the comparison fails and shows
  // what the run printed instead.
  return at == std::string::npos ? "(no list mode) " + out : out.substr(at);
}

// The printed lines of a summary, one row each.
std::string lines(std::initializer_list<std::string> rows) {
  std::string all;
  for (const std::string& row : rows) all += row;
  return all;
}

// The sequences of the command families, as the printers' manuals give
// them: HP PCL (its set-up, reset, default font and a line of 50 dots
// down), the Canon ISO 6429 set (the same), and the first LaserJet's line,
// in rows of a sixteenth of a line.
const std::string kHpInit = "\x1b&l.16C\x1b&k.4H";
const std::string kHpReset = "\x1b" "E";
const std::string kHpFont = "\x1b(8U\x1b(s0p10h12v0s0b3T";
const std::string kHpLine = "\r\x1b*p+50Y";
const std::string kCanonInit = "\x1b;\x9b" "0m\x9b" "2h\x9b" "11h\x9b" "7 I";
const std::string kCanonReset = "\x9b" "0m\x1b(B\x1b=";
const std::string kCanonFont = "\x1b(B\x9b" "0 K\x9b" "50 C\x9b" "0m\x9b" "3y";
const std::string kCanonLine = "\r\x9b" "50e";
const std::string kRowsLine = "\r\x1b&l.16C\x1b&a+50R";

const char kNumbers[] = "The native font numbers for this .prf file are as follows";
const std::string k54(54, ' '), k55(55, ' ');  // before a sample's number of 2 and 1 digits

const std::string kSel0("\x1b(s3T");
// The length is given because the string holds a NUL, at which a plain literal would be cut. The
// NUL and the line feed must reach the capture file unchanged.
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
  EXPECT_EQ(listConsole(r.out), crlf(std::string(kPrinting) + "Demo fonts\n\n" + kInCapture));
  // The second label is 54 columns or more: its sample is on a line of its
  // own. The font 60 dots high has 10 more above its line, 5 below.
  const std::string expected = lines({
      kHpReset + kSel0 + kHpInit + kHpFont + ".prf file: demo.prf  (Demo fonts)" + kHpLine,
      kHpLine,
      kNumbers + kHpLine,
      kHpLine,
      "\\fn\\f0 is: Courier, 12 points, 10.0 cpi\r" + k55 + "0: " + kSel0 + "Quillotype" + kSel0 +
          kHpFont + kHpLine,
      "\\fn\\f1 is: Times Roman, 10 points, italic, proportional" + kHpLine,
      "\r" + k55 + "1: " + kNulLf + "Quillotype" + kSel0 + kHpFont + kHpLine,
      "\x1b*p+10Y\\fn\\f2 is: Bold, 14 points, bold, 16.7 cpi\r" + k55 + "2: BQuillotype" + kSel0 +
          kHpFont + kHpLine,
      "\x1b*p+5Y" + kHpLine,
      "The Color/Attribute numbers for this .prf file are as follows" + kHpLine,
      kHpLine,
      "\\e0 is: Red\r" + k55 + "0: " + attr0 + "Quillotype" + attr0 + kHpFont + kHpLine,
      "\\e1 is: Underline\r" + k55 + "1: \x1b&d0DQuillotype" + attr0 + kHpFont + kHpLine,
      kHpLine,
      "\x0c" + kHpReset,
  });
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
  EXPECT_EQ(listConsole(r.out), crlf(std::string(kPrinting) + "\n\n" + kInCapture));
  const std::string sel0 = "\x9b" "0m";
  const std::string end = "Quillotype" + sel0 + kCanonFont + kCanonLine;
  const std::string expected = lines({
      kCanonReset + sel0 + kCanonInit + kCanonFont + ".prf file: demo.prf  ()" + kCanonLine,
      kCanonLine,
      kNumbers + kCanonLine,
      kCanonLine,
      "\\fn\\f0 is: N0, 12 points, 12.0 cpi\r" + k55 + "0: \x9b" "0m" + end,
      "\\fn\\f1 is: N1, 12 points, 12.0 cpi\r" + k55 + "1: \x9b" "1m" + end,
      "\\fn\\f2 is: N2, 12 points, 12.0 cpi\r" + k55 + "2: \x9b" "2m" + end,
      "\\fn\\f3 is: N3, 12 points, 12.0 cpi\r" + k55 + "3: \x9b" "3m" + end,
      "\\fn\\f4 is: N4, 12 points, 12.0 cpi\r" + k55 + "4: \x9b" "4m" + end,
      "\\fn\\f5 is: N5, 12 points, 12.0 cpi\r" + k55 + "5: \x9b" "5m" + end,
      "\\fn\\f6 is: N6, 12 points, 12.0 cpi\r" + k55 + "6: \x9b" "6m" + end,
      "\\fn\\f7 is: N7, 12 points, 12.0 cpi\r" + k55 + "7: \x9b" "7m" + end,
      "\\fn\\f8 is: N8, 12 points, 12.0 cpi\r" + k55 + "8: \x9b" "8m" + end,
      "\\fn\\f9 is: N9, 12 points, 12.0 cpi\r" + k55 + "9: \x9b" "9m" + end,
      "\\fn\\fx10 is: N10, 12 points, proportional\r" + k54 + "10: \x9b" "10m" + end,
      "\\fn\\fx11 is: N11, 12 points, 12.0 cpi\r" + k54 + "11: \x9b" "11m" + end,
      kCanonLine,
      kCanonLine,
      kCanonLine,
      "\x0c" + kCanonReset,
  });
  EXPECT_EQ(readFile(dir.file("quilprn.cap")), expected);
}

TEST(ListMode, CustomTypeMixesTheFamiliesVersion1) {
  // 0320 is 0x140: HP set-up and reset, Canon default font and moves.
  TempDir dir;
  std::string prf = prfFile(1, "old", {{"Line", 25, 1, 0, 0, 0, "", "", widthRun(128, -50)}},
                            {}, false) + "ignored";
  RunResult r = list(dir, "0320", prf);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out), crlf(std::string(kPrinting) + "old\n" + kInCapture));
  const std::string expected = lines({
      kHpReset + kHpInit + kCanonFont + ".prf file: demo.prf  (old)" + kCanonLine,
      kCanonLine,
      kNumbers + kCanonLine,
      kCanonLine,
      "\\fn\\f0 is: Line, 6 points, italic, proportional\r" + k55 + "0: Quillotype" + kCanonFont +
          kCanonLine,
      kCanonLine,
      kCanonLine,
      "\x0c" + kHpReset,
  });
  EXPECT_EQ(readFile(dir.file("quilprn.cap")), expected);
}

TEST(ListMode, FirstLaserJetMovesInRows) {
  TempDir dir;
  RunResult r = list(dir, "laserjet", prfFile(2, "x", {{"C", 50, 0, 0, 30, 0, "c", "", {}}}, {}));
  EXPECT_EQ(r.status, 0);
  const std::string expected = lines({
      kHpReset + "c" + kHpInit + kHpFont + ".prf file: demo.prf  (x)" + kRowsLine,
      kRowsLine,
      kNumbers + kRowsLine,
      kRowsLine,
      "\\fn\\f0 is: C, 12 points, 10.0 cpi\r" + k55 + "0: cQuillotypec" + kHpFont + kRowsLine,
      kRowsLine,
      kRowsLine,
      kRowsLine,
      "\x0c" + kHpReset,
  });
  EXPECT_EQ(readFile(dir.file("quilprn.cap")), expected);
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
       "Can't find the .prf file 'demo.prf' (No such file or directory).  Not using multiple "
       "native fonts.\n"
       "Can't find the .prf file 'demo.prf' (No such file or directory).  Not using multiple "
       "native fonts.\n"},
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

// A listing that finds no PRF file where its description is ends by saying
// how to make it, with the stem as the shell takes it; a PRF file that is
// there but cannot be opened, or no description, gets no such line.
TEST(ListMode, AMissingPrfFileSaysHowToMakeIt) {
  const auto notFound = [](const std::string& prf, const char* reason) {
    const std::string line = "Can't find the .prf file '" + prf + "' (" + reason +
                             ").  Not using multiple native fonts.\n";
    return line + line;
  };
  const char* const kMissing = "No such file or directory";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string console;  // after the line of the list mode
  } rows[] = {
      {"a stem", {"demo", "list"},
       notFound("demo.prf", kMissing) + "Make it from demo.prt with: pendrel demo\n"},
      {"a name with its extension", {"demo.prf", "list"},
       notFound("demo.prf", kMissing) + "Make it from demo.prt with: pendrel demo\n"},
      {"a path with dots", {"sub.d/demo.v2", "l"},
       notFound("sub.d/demo.prf", kMissing) +
           "Make it from sub.d/demo.prt with: pendrel sub.d/demo\n"},
      {"a stem the shell would split", {"it's a+b_c", "list"},
       notFound("it's a+b_c.prf", kMissing) +
           "Make it from it's a+b_c.prt with: pendrel 'it'\\''s a+b_c'\n"},
      {"a stem like an option", {"--", "-odd", "list"},
       notFound("-odd.prf", kMissing) + "Make it from -odd.prt with: pendrel -- -odd\n"},
      {"no description", {"none", "list"}, notFound("none.prf", kMissing)},
      {"a description that is a directory", {"dir", "list"}, notFound("dir.prf", kMissing)},
      {"a PRF file that is a directory", {"twice", "list"},
       notFound("twice.prf", "Is a directory")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), profile("laserjetii"));
    for (const char* prt : {"demo.prt", "it's a+b_c.prt", "-odd.prt", "twice.prt"})
      writeFile(dir.file(prt), kDemoTokens);
    ASSERT_EQ(mkdir(dir.file("sub.d").c_str(), 0755), 0);
    writeFile(dir.file("sub.d/demo.prt"), kDemoTokens);
    ASSERT_EQ(mkdir(dir.file("dir.prt").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("twice.prf").c_str(), 0755), 0);
    RunResult r = runPendrel(dir, row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(listConsole(r.out), crlf(kPrinting + row.console));
    // Quiet, the messages and the advice stay.
    std::vector<std::string> quiet = row.args;
    quiet.insert(quiet.begin(), "-q");
    r = runPendrel(dir, quiet);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(row.console));
  }
}

// Writes bytes into the FIFO once, from a child of its own; the child gives
// up after a few seconds if nobody opens the FIFO.
pid_t feedFifo(const std::string& fifo, const std::string& bytes) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  // Opening a FIFO for writing blocks until a reader opens it. If none does, SIGALRM ends the
  // child, and the caller's WIFEXITED check fails.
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
  ASSERT_EQ(listConsole(expected.out), crlf(std::string(kPrinting) + "Demo\n\n" + kInCapture));
  std::string capture = readFile(plain.file("quilprn.cap"));
  ASSERT_NE(capture.find("\\e0 is: Red"), std::string::npos);

  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "pipe");
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), profile("laserjetii"));
    RunOptions opt;
    opt.timeoutSeconds = 5;  // a second open of the FIFO would wait for ever
    pid_t writer = -1;
    std::optional<std::string> input;
    if (fifo) {
      ASSERT_EQ(mkfifo(dir.file("demo.prf").c_str(), 0644), 0);
      writer = feedFifo(dir.file("demo.prf"), prf);
    } else {
      ASSERT_EQ(symlink("/dev/stdin", dir.file("demo.prf").c_str()), 0);
      input = prf;
    }
    RunResult r = runPendrel(dir, {"demo", "list"}, input, opt);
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
