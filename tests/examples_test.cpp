// The shipped examples, run the way a new user runs them: each description
// compiles, without a warning, to exactly the PRF file shipped beside it,
// comes back through the text form unchanged, and lists through its profile
// into the capture file exactly as it always has, from the printer's reset
// on. Where the fonts are installed, the width tables are made again from
// them with pendrel --widths.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/harness.h"

namespace {

const std::string kExamples = sourceDir() + "/examples";

struct Example {
  const char* dir;
  const char* stem;
  const char* banner;  // model and port as the banner shows them
  int version;
  std::string reset;    // what the listing sends first, and last after the form feed
  std::string init;     // the set-up, after the reset and font 0
  std::string newline;  // its line end
};

const Example kShipped[] = {
    {"laserjet2", "ljii", "(LaserJetII file)", 2, "\x1b" "E", "\x1b&l.16C\x1b&k.4H",
     "\r\x1b*p+50Y"},
    {"canon", "canon", "(Canon file)", 4, "\x9b" "0m\x1b(B\x1b=",
     "\x1b;\x9b" "0m\x9b" "2h\x9b" "11h\x9b" "7 I", "\r\x9b" "50e"},
};

std::string shipped(const Example& e, const std::string& ext) {
  return kExamples + "/" + e.dir + "/" + e.stem + ext;
}

std::string banner(const Example& e) {
  return std::string("Pendrel: Create printer description, version 2.0Laser (4.0)") + e.banner +
         "\nA printer description utility of the Quillotype printing product.\n";
}

// A scratch directory holding the example's profile and the given files.
void setUp(const TempDir& dir, const Example& e, const std::vector<std::string>& exts) {
  writeFile(dir.file("quiltype.pro"), readFile(kExamples + "/" + e.dir + "/quiltype.pro"));
  for (const std::string& ext : exts) writeFile(dir.file(e.stem + ext), readFile(shipped(e, ext)));
}

TEST(Examples, EachCompilesToItsShippedPrf) {
  for (const Example& e : kShipped) {
    SCOPED_TRACE(e.stem);
    TempDir dir;
    setUp(dir, e, {".prt"});
    std::string stem = e.stem;
    RunResult r = runPendrel(dir, {stem});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(banner(e) + "Converting the text file: " + stem + ".prt\n" +
                          "         to the prf file: " + stem + ".prf\n"));
    std::string prf = readFile(dir.file(stem + ".prf"));
    ASSERT_FALSE(prf.empty());
    EXPECT_EQ(prf, readFile(shipped(e, ".prf")));
    std::size_t end = prf.find('\0');
    ASSERT_LT(end + 2, prf.size());
    EXPECT_EQ(prf[end + 2], e.version);
  }
}

TEST(Examples, ShippedPrfComesBackThroughItsTextForm) {
  for (const Example& e : kShipped) {
    SCOPED_TRACE(e.stem);
    TempDir dir;
    setUp(dir, e, {".prf"});
    std::string stem = e.stem;
    ASSERT_EQ(runPendrel(dir, {stem, "t"}).status, 0);
    std::remove(dir.file(stem + ".prf").c_str());
    ASSERT_EQ(runPendrel(dir, {stem}).status, 0);
    EXPECT_EQ(readFile(dir.file(stem + ".prf")), readFile(shipped(e, ".prf")));
  }
}

TEST(Examples, EachListsIntoTheCaptureFile) {
  for (const Example& e : kShipped) {
    SCOPED_TRACE(e.stem);
    TempDir dir;
    setUp(dir, e, {".prf"});
    std::string stem = e.stem;
    RunResult r = runPendrel(dir, {stem, "list"});
    EXPECT_EQ(r.status, 0);
    std::string prf = readFile(shipped(e, ".prf"));
    std::string commentary = prf.substr(0, prf.find('\0'));
    EXPECT_EQ(r.out, crlf(banner(e) +
                          "Printing a summary to your printer.  Make sure the printer is online.\n" +
                          commentary + "\n\n" +
                          "The summary is in the capture file quilprn.cap.\n"));
    std::string cap = readFile(dir.file("quilprn.cap"));
    EXPECT_EQ(cap, readFile(sourceDir() + "/tests/fixtures/" + stem + "-list.cap"));
    // Quiet, the console is left empty and the capture file the same.
    RunResult quiet = runPendrel(dir, {"-q", stem, "list"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(readFile(dir.file("quilprn.cap")), cap);
    // The reset, then font 0, before the listing's own set-up.
    EXPECT_EQ(cap.substr(0, e.reset.size()), e.reset);
    EXPECT_NE(cap.find(e.init), std::string::npos);
    // The commentary is broken at blanks to fit the page: its lines, joined
    // again, give the first line in full. A sample never shares a line with
    // text that reaches its columns.
    std::size_t from = cap.find(".prf file: ");
    std::size_t to = cap.find(e.newline + e.newline + "The native font numbers");
    ASSERT_LT(from, to);
    std::string joined;
    for (std::size_t at = from; at < cap.size();) {
      std::size_t nl = cap.find(e.newline, at);
      std::string line = cap.substr(at, nl - at);
      if (at < to) {
        EXPECT_LE(line.size(), 78u) << line;
        joined += (joined.empty() ? "" : " ") + line;
      }
      std::size_t sample = line.find('\r');
      if (sample != std::string::npos) {
        EXPECT_LT(sample, 54u) << line;
      }
      if (nl == std::string::npos) break;
      at = nl + e.newline.size();
    }
    EXPECT_EQ(joined, ".prf file: " + stem + ".prf  (" + commentary + ")");
    std::string end = "\f" + e.reset;
    ASSERT_GE(cap.size(), end.size());
    EXPECT_EQ(cap.substr(cap.size() - end.size()), end);
  }
}

// Every font whose comment names the command that made its table
// ("widths: pendrel --widths=..."), run as the comment says, prints that
// table.
TEST(Examples, WidthTablesAreWhatWidthsPrints) {
#ifndef PENDREL_WITH_FONTS
  GTEST_SKIP() << "built without fonts";
#endif
  struct stat st;
  if (stat("/usr/share/fonts/opentype/urw-base35", &st) != 0)
    GTEST_SKIP() << "fonts not installed (fonts-urw-base35)";
  const std::string tag = "widths: pendrel ";
  int checked = 0;
  TempDir dir;
  for (const Example& e : kShipped) {
    std::string prt = readFile(shipped(e, ".prt"));
    for (std::size_t at = prt.find(tag); at != std::string::npos; at = prt.find(tag, at + 1)) {
      std::string args = prt.substr(at + tag.size(), prt.find('"', at) - at - tag.size());
      SCOPED_TRACE(std::string(e.stem) + ": " + args);
      std::size_t open = prt.find('{', at), close = prt.find('}', at);
      ASSERT_NE(close, std::string::npos);
      std::string table = prt.substr(open, close + 1 - open) + "\n";
      RunOptions opt;
      opt.cwd = dir.path();
      opt.noInput = true;
      // The comment is a command line: the shell splits it.
      RunResult r = runProgram("/bin/sh", {"-c", "exec \"$0\" " + args, pendrelPath()}, opt);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, table);
      checked++;
    }
  }
  EXPECT_EQ(checked, 4);
}

}  // namespace
