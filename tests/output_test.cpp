// -o FILE end to end: the compile and the text conversion into a file of
// that name; the list mode's summary as the job's bytes, as a PDF or as PNG
// pages, read back by poppler's tools and cairo; the overwrite question,
// the refusals, and a failed PRF file that makes or changes no file. Each
// runs the shipped examples through their profiles, whose port is the
// capture file, which -o leaves alone. The drawing itself is tested beside
// the renderer (pendrel/fonts/preview_test.cpp); this is the wiring.
#include <gtest/gtest.h>

#ifdef PENDREL_WITH_PREVIEW
#include <cairo.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

const std::string kExamples = sourceDir() + "/examples";

struct Example {
  const char* dir;
  const char* stem;
  const char* banner;  // model and port as the banner shows them
};

const Example kShipped[] = {
    {"laserjet2", "ljii", "LaserJetII file"},
    {"canon", "canon", "Canon file"},
};

// A scratch directory with the example's profile and PRF file.
void setUp(const TempDir& dir, const Example& e) {
  writeFile(dir.file("quiltype.pro"), readFile(kExamples + "/" + e.dir + "/quiltype.pro"));
  std::string stem = e.stem;
  writeFile(dir.file(stem + ".prf"), readFile(kExamples + "/" + e.dir + "/" + stem + ".prf"));
}

std::string commentary(const Example& e) {
  std::string prf = readFile(kExamples + "/" + e.dir + "/" + e.stem + ".prf");
  return prf.substr(0, prf.find('\0'));
}

// The console of a summary of the example into FILE, between the line
// that names FILE and the last line.
std::string console(const Example& e, const std::string& first, const std::string& last) {
  return crlf(pendrelBanner(e.banner) + first + "\n" + commentary(e) + "\n\n" + last + "\n");
}

// The directory's files with their bytes, to see that a run changed none.
std::vector<std::pair<std::string, std::string>> contents(const TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> all;
  for (const std::string& name : listing(dir.path())) all.push_back({name, readFile(dir.file(name))});
  return all;
}

// A run that leaves the printer's settings out: one that reads them
// refuses this one.
RunOptions badWait() {
  RunOptions opt;
  opt.env = {{"PENDREL_WAIT", "2.5"}};
  return opt;
}

#ifdef PENDREL_WITH_PREVIEW

// A command of the shell in dir, its standard error kept apart; times in
// UTC.
std::string tool(const TempDir& dir, const std::string& command) {
  RunOptions opt;
  opt.cwd = dir.path();
  opt.noInput = true;
  opt.env = {{"TZ", "UTC"}};
  return runProgram("/bin/sh", {"-c", command + " 2>/dev/null"}, opt).out;
}

bool havePoppler() {
  TempDir dir;
  return tool(dir, "command -v pdfinfo && command -v pdffonts && command -v pdftotext && echo yes")
             .find("yes\n") != std::string::npos;
}

// A field of pdfinfo's output, without its padding; "" when it is absent.
std::string pdfField(const std::string& info, const std::string& key) {
  std::size_t at = info.rfind(key + ":", 0) == 0 ? 0 : info.find("\n" + key + ":");
  if (at == std::string::npos) return "";
  if (info[at] == '\n') at++;
  at = info.find_first_not_of(' ', at + key.size() + 1);
  return info.substr(at, info.find('\n', at) - at);
}

TEST(Output, APdfOfEachExample) {
  if (!havePoppler()) GTEST_SKIP() << "poppler-utils not installed";
  for (const Example& e : kShipped) {
    SCOPED_TRACE(e.stem);
    TempDir dir;
    setUp(dir, e);
    writeFile(dir.file("quilprn.cap"), "old");
    std::string stem = e.stem, pdf = stem + ".pdf";
    RunResult r = runPendrel(dir, {stem, "list", "-o", pdf, "--paper=letter"}, std::nullopt,
                             badWait());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(e, "Drawing the summary into " + pdf, pdf + ": 1 page"));
    EXPECT_EQ(readFile(dir.file("quilprn.cap")), "old");
    std::string info = tool(dir, "pdfinfo -isodates " + pdf);
    EXPECT_EQ(pdfField(info, "Pages"), "1") << info;
    EXPECT_EQ(pdfField(info, "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(pdfField(info, "Title"), "Font summary of " + stem + ".prf");
    EXPECT_EQ(pdfField(info, "Creator"), "pendrel 2.0");
    EXPECT_EQ(pdfField(info, "CreationDate"), "");
    // Every font embedded: the last column but two of each of its lines.
    std::string fonts = tool(dir, "pdffonts " + pdf + " | tail -n +3 | awk '{print $(NF-4)}' | sort -u");
    EXPECT_EQ(fonts, "yes\n");
    std::string text = tool(dir, "pdftotext " + pdf + " -");
    EXPECT_NE(text.find(".prf file: " + stem + ".prf"), std::string::npos) << text;
    EXPECT_NE(text.find("Quillotype"), std::string::npos) << text;

    // The question before it is overwritten; the same bytes again; the
    // date of SOURCE_DATE_EPOCH; the other paper.
    std::string first = readFile(dir.file(pdf));
    writeFile(dir.file(pdf), "old");
    r = runPendrel(dir, {stem, "list", "-o", pdf}, "n\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(pdf + " already exists. Do you want to overwrite it (y or n)>n\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(readFile(dir.file(pdf)), "old");
    ASSERT_EQ(runPendrel(dir, {"-f", stem, "list", "-o", pdf, "--paper=letter"}).status, 0);
    EXPECT_TRUE(readFile(dir.file(pdf)) == first);
    RunOptions dated;
    dated.env = {{"SOURCE_DATE_EPOCH", "1700000000"}};
    ASSERT_EQ(runPendrel(dir, {"-f", stem, "list", "-o", pdf, "--paper=letter"}, std::nullopt,
                         dated).status, 0);
    EXPECT_EQ(pdfField(tool(dir, "pdfinfo -isodates " + pdf), "CreationDate"),
              "2023-11-14T22:13:20Z");
    ASSERT_EQ(runPendrel(dir, {"-f", stem, "list", "-o", pdf, "--paper=a4"}).status, 0);
    std::string a4 = pdfField(tool(dir, "pdfinfo " + pdf), "Page size");
    EXPECT_EQ(a4.substr(a4.size() - 4), "(A4)") << a4;
  }
}

// A PNG page read back: its size, its pixels' darkness and their sum.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> dark;
  long ink = 0;
  explicit Picture(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      width = cairo_image_surface_get_width(s);
      height = cairo_image_surface_get_height(s);
      int stride = cairo_image_surface_get_stride(s);
      const unsigned char* data = cairo_image_surface_get_data(s);
      for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) dark.push_back(255 - data[(std::size_t)y * stride + 4 * x]);
    }
    for (unsigned char d : dark) ink += d;
    cairo_surface_destroy(s);
  }
};

// The pictures the README shows are page 1 of their summaries at 100 dpi
// on Letter paper, as the summary is laid out now: all but a few of their
// pixels the same (a font or cairo of another version draws a glyph's
// edge a little otherwise; a change of the layout moves whole lines).
TEST(Output, TheShippedPicturesArePage1OfTheirSummaries) {
  for (const Example& e : kShipped) {
    SCOPED_TRACE(e.stem);
    TempDir dir;
    setUp(dir, e);
    std::string stem = e.stem;
    ASSERT_EQ(runPendrel(dir, {stem, "list", "-o", "p.png", "--paper=letter",
                               "--resolution=100"}).status, 0);
    Picture made(dir.file("p-1.png"));
    Picture shipped(kExamples + "/" + e.dir + "/" + stem + "-list.png");
    ASSERT_EQ(shipped.width, 850);
    ASSERT_EQ(shipped.height, 1100);
    ASSERT_EQ(made.dark.size(), shipped.dark.size());
    long differ = 0;
    for (std::size_t i = 0; i < made.dark.size(); i++)
      differ += std::abs(made.dark[i] - shipped.dark[i]) > 64;
    EXPECT_LT(differ, (long)made.dark.size() / 1000)
        << "remake it as the README says (The printed summary)";
  }
}

// A description of many tall fonts, compiled: a summary of several pages.
std::string longSummary(const TempDir& dir) {
  std::string prt = "\"Tall fonts\"\n60\n";
  for (int i = 0; i < 60; i++)
    prt += "Tall" + std::to_string(i) + " 120 0 0 30 0 \"\\e(s0p10h29v0s0b3T\" \"\"\n";
  writeFile(dir.file("tall.prt"), prt);
  writeFile(dir.file("quiltype.pro"), readFile(kExamples + "/laserjet2/quiltype.pro"));
  RunResult r = runPendrel(dir, {"tall"});
  EXPECT_EQ(r.status, 0) << r.out;
  std::remove(dir.file("tall.prt").c_str());
  return readFile(dir.file("tall.prf"));
}

// As many pages as the job has page ends, in the PDF and as PNG pages at
// the resolution asked for; the pages' one question, and those of an
// earlier, longer run left alone.
TEST(Output, PngPagesOfALongSummary) {
  TempDir dir;
  longSummary(dir);
  ASSERT_EQ(runPendrel(dir, {"tall", "list", "-o", "tall.job"}).status, 0);
  std::string job = readFile(dir.file("tall.job"));
  std::remove(dir.file("tall.job").c_str());
  int pages = 0;
  for (char c : job) pages += c == '\f';
  ASSERT_GE(pages, 3);
  const std::string n = std::to_string(pages);
  auto page = [&](const std::string& stem, int i) { return stem + "-" + std::to_string(i) + ".png"; };

  RunResult r = runPendrel(dir, {"tall", "list", "-o", "Tall.PNG", "--paper=letter",
                                 "--resolution=40"});
  EXPECT_EQ(r.status, 0);
  std::string last = "Tall-1.png to Tall-" + n + ".png: " + n + " pages\r\n";
  ASSERT_GE(r.out.size(), last.size());
  EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last) << r.out;
  for (int i = 1; i <= pages; i++) {
    Picture p(dir.file(page("Tall", i)));
    EXPECT_EQ(p.width, 340) << i;  // 8.5 x 11 inches at 40 dpi
    EXPECT_EQ(p.height, 440) << i;
    EXPECT_GT(p.ink, 0) << i;
  }
  EXPECT_FALSE(fileExists(dir.file(page("Tall", pages + 1))));
  if (havePoppler()) {
    ASSERT_EQ(runPendrel(dir, {"tall", "list", "-o", "tall.pdf"}).status, 0);
    EXPECT_EQ(pdfField(tool(dir, "pdfinfo tall.pdf"), "Pages"), n);
  }

  // The first page file that exists is asked about, once for all.
  std::remove(dir.file(page("Tall", 1)).c_str());
  writeFile(dir.file(page("Tall", 2)), "old");
  writeFile(dir.file(page("Tall", pages + 1)), "earlier");
  const std::vector<std::string> again = {"tall", "list", "-o", "Tall.png", "--resolution=40",
                                         "--paper=letter"};
  auto before = contents(dir);
  r = runPendrel(dir, again, "n\n");
  EXPECT_EQ(r.status, 1);
  std::string asked = page("Tall", 2) + " already exists. Do you want to overwrite it (y or n)>n\r\n";
  EXPECT_NE(r.out.find(asked + "Can't open file " + page("Tall", 2) + "; try another name>"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(contents(dir), before);
  r = runPendrel(dir, again, "y\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("already exists"), r.out.rfind("already exists"));
  for (int i = 1; i <= pages; i++) EXPECT_EQ(Picture(dir.file(page("Tall", i))).width, 340) << i;
  EXPECT_EQ(readFile(dir.file(page("Tall", pages + 1))), "earlier");
  // Another name, typed after the answer n, for all the pages.
  r = runPendrel(dir, again, "nother\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("other-1.png to other-" + n + ".png: " + n + " pages"), std::string::npos)
      << r.out;
  EXPECT_EQ(readFile(dir.file(page("other", 1))), readFile(dir.file(page("Tall", 1))));
  // -f asks nothing; -q leaves out the lines that name the file and count
  // the pages, with the rest of what only tells what the run is doing.
  r = runPendrel(dir, {"-f", "tall", "list", "-o", "Tall.png", "--resolution=40"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("already exists"), std::string::npos);
  r = runPendrel(dir, {"-qf", "tall", "list", "-o", "Tall.png", "--resolution=40"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

// The pages as the system sees them written, through strace: every one
// flushed before the first rename, then renamed (or exchanged with the
// file there) in page order, with the signals held from the first rename
// to the last.
TEST(Output, PngPagesAreFlushedThenRenamedInOrderWithTheSignalsHeld) {
  TempDir dir;
  std::string strace = tool(dir, "command -v strace");
  if (strace.empty()) GTEST_SKIP() << "no strace";
  strace.pop_back();
  longSummary(dir);
  writeFile(dir.file("T-2.png"), "old");
  RunOptions opt;
  opt.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};  // LeakSanitizer cannot work under ptrace
  opt.under = {strace, "-o", dir.file("trace"), "-e",
               "trace=fsync,rename,renameat2,rt_sigprocmask", "--"};
  RunResult r = runPendrel(dir, {"-f", "tall", "list", "-o", "T.png", "--resolution=36"},
                           std::nullopt, opt);
  ASSERT_EQ(r.status, 0) << r.out;
  std::string trace = readFile(dir.file("trace"));
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = trace.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(trace.substr(at, nl - at));
  int fsyncs = 0, renamed = 0, page = 0;
  bool released = false;
  for (const std::string& line : lines) {
    bool rename = line.rfind("rename", 0) == 0;
    if (line.rfind("fsync(", 0) == 0) {
      fsyncs++;
      EXPECT_EQ(renamed, 0) << line;
    }
    if (rename) {
      // T-2.png was there: it is exchanged, the others are renamed.
      std::string target = "\"T-" + std::to_string(++page) + ".png\"";
      EXPECT_NE(line.find(target), std::string::npos) << line;
      EXPECT_EQ(line.find("RENAME_EXCHANGE") != std::string::npos, page == 2) << line;
      EXPECT_FALSE(released) << line;
      renamed++;
    }
    if (renamed > 0 && line.find("SIG_UNBLOCK") != std::string::npos && !released) released = true;
  }
  EXPECT_GE(renamed, 3);
  EXPECT_EQ(fsyncs, renamed);
  EXPECT_TRUE(released);
  EXPECT_EQ(listing(dir.path()).count("T-" + std::to_string(renamed + 1) + ".png"), 0u);
}

// --show-widths: ticks under the samples of the fonts with tables, and
// nothing more for a description without one.
TEST(Output, ShowWidthsMarksTheSamplesOfFontsWithTables) {
  TempDir dir;
  setUp(dir, kShipped[0]);
  auto picture = [&](const std::string& stem, bool ticks) {
    std::vector<std::string> args = {"-f", stem, "list", "-o", "p.png", "--resolution=100"};
    if (ticks) args.push_back("--show-widths");
    EXPECT_EQ(runPendrel(dir, args).status, 0);
    return readFile(dir.file("p-1.png"));
  };
  long plain = (picture("ljii", false), Picture(dir.file("p-1.png")).ink);
  long ticked = (picture("ljii", true), Picture(dir.file("p-1.png")).ink);
  EXPECT_GT(ticked, plain);
  writeFile(dir.file("fixed.prt"), "\"Fixed\"\n1\nCourier 50 0 0 30 0 \"\\e(s0p10h12v0s0b3T\" \"\"\n");
  ASSERT_EQ(runPendrel(dir, {"fixed"}).status, 0);
  EXPECT_EQ(picture("fixed", false), picture("fixed", true));
}

// fontconfig that knows no font at all: the preview has none to show.
TEST(Output, NoFontForThePreview) {
  TempDir dir;
  setUp(dir, kShipped[0]);
  writeFile(dir.file("none.conf"), "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  RunOptions opt;
  opt.env = {{"FONTCONFIG_FILE", dir.file("none.conf")}};
  auto before = contents(dir);
  for (const char* file : {"x.pdf", "x.png"}) {
    RunResult r = runPendrel(dir, {"ljii", "list", "-o", file}, std::nullopt, opt);
    EXPECT_EQ(r.status, 1);
    const std::string line = "pendrel: no font for the preview; install fonts-urw-base35\r\n";
    ASSERT_GE(r.out.size(), line.size());
    EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line) << r.out;
    EXPECT_EQ(contents(dir), before);
  }
}

#else

TEST(Output, ABuildWithoutThePreviewSaysSo) {
  TempDir dir;
  setUp(dir, kShipped[0]);
  for (const char* file : {"x.pdf", "x.PNG"}) {
    RunResult r = runPendrel(dir, {"ljii", "list", "-o", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf("pendrel: this pendrel was built without the preview (cairo); -o "
                          "FILE.pdf and FILE.png are not available\n"));
  }
  EXPECT_EQ(runPendrel(dir, {"ljii", "list", "-o", "x.job"}).status, 0);
}

#endif

// Into any other name: the job exactly as the capture file gets it, and
// the capture file left alone.
TEST(Output, TheJobIntoAFileIsWhatTheCaptureFileHolds) {
  for (const Example& e : kShipped) {
    SCOPED_TRACE(e.stem);
    TempDir dir;
    setUp(dir, e);
    std::string stem = e.stem;
    ASSERT_EQ(runPendrel(dir, {stem, "list"}).status, 0);
    std::string capture = readFile(dir.file("quilprn.cap"));
    EXPECT_EQ(capture, readFile(sourceDir() + "/tests/fixtures/" + stem + "-list.cap"));
    writeFile(dir.file("quilprn.cap"), "old");
    RunResult r = runPendrel(dir, {stem, "list", "--output=" + stem + ".job"}, std::nullopt,
                             badWait());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(e, "Printing a summary into " + stem + ".job",
                             "The summary is in " + stem + ".job."));
    EXPECT_EQ(readFile(dir.file(stem + ".job")), capture);
    EXPECT_EQ(readFile(dir.file("quilprn.cap")), "old");
    r = runPendrel(dir, {"-q", "-f", stem, "list", "-o", stem + ".job"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // Never into the PRF file it is made from.
    std::string prf = readFile(dir.file(stem + ".prf"));
    r = runPendrel(dir, {"-f", stem, "list", "-o", stem + ".prf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Can't convert " + stem + ".prf into " + stem +
                         ".prf: they are the same file."),
              std::string::npos)
        << r.out;
    EXPECT_EQ(readFile(dir.file(stem + ".prf")), prf);
  }
}

// The compile and the text conversion into the file -o names, which their
// lines name; the question before it is overwritten.
TEST(Output, TheCompileAndTheTextConversionIntoTheFileNamed) {
  TempDir dir;
  writeFile(dir.file("quiltype.pro"), readFile(kExamples + "/laserjet2/quiltype.pro"));
  writeFile(dir.file("ljii.prt"), readFile(kExamples + "/laserjet2/ljii.prt"));
  const std::string head = pendrelBanner("LaserJetII file");
  RunResult r = runPendrel(dir, {"ljii", "-o", "other.prf"}, std::nullopt, badWait());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(head + "Converting the text file: ljii.prt\n"
                               "         to the prf file: other.prf\n"));
  EXPECT_EQ(readFile(dir.file("other.prf")), readFile(kExamples + "/laserjet2/ljii.prf"));
  EXPECT_FALSE(fileExists(dir.file("ljii.prf")));
  EXPECT_FALSE(fileExists(dir.file("quilprn.cap")));

  r = runPendrel(dir, {"other", "t", "-o", "back.prt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf(head + "Converting the prf file: other.prf\n"
                               "       to the text file: back.prt\n"));
  ASSERT_EQ(runPendrel(dir, {"back", "-o", "again.prf"}).status, 0);
  EXPECT_EQ(readFile(dir.file("again.prf")), readFile(dir.file("other.prf")));

  writeFile(dir.file("other.prf"), "old");
  r = runPendrel(dir, {"ljii", "-o", "other.prf"}, "n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("other.prf already exists. Do you want to overwrite it (y or n)>n\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(readFile(dir.file("other.prf")), "old");
}

// A PRF file that is missing or damaged: the list mode's messages of both
// passes, status 1, and no file made or changed, whatever FILE is.
TEST(Output, AFailedPrfMakesOrChangesNoFile) {
  std::string prf = readFile(kExamples + "/laserjet2/ljii.prf");
  const struct {
    const char* what;
    std::string bytes;  // empty: missing
  } inputs[] = {{"missing", ""}, {"cut short", prf.substr(0, prf.size() / 2)}};
#ifdef PENDREL_WITH_PREVIEW
  const char* const files[] = {"x.pdf", "x.png", "x.job"};
#else
  const char* const files[] = {"x.job"};
#endif
  for (const auto& input : inputs) {
    for (const char* file : files) {
      SCOPED_TRACE(std::string(input.what) + " " + file);
      TempDir dir;
      writeFile(dir.file("quiltype.pro"), readFile(kExamples + "/laserjet2/quiltype.pro"));
      if (!input.bytes.empty()) writeFile(dir.file("ljii.prf"), input.bytes);
      RunResult printed = runPendrel(dir, {"ljii", "list"});
      std::remove(dir.file("quilprn.cap").c_str());
      writeFile(dir.file("x.pdf"), "old");
      writeFile(dir.file("x-1.png"), "old");
      auto before = contents(dir);
      RunResult r = runPendrel(dir, {"ljii", "list", "-o", file});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(printed.status, 1);
      // The same messages as the list mode's, after the line that names FILE.
      const std::string printing =
          crlf("Printing a summary to your printer.  Make sure the printer is online.\n");
      std::string expected = printed.out;
      std::string named = std::string(file) == "x.job" ? "Printing a summary into x.job\n"
                                                         : std::string("Drawing the summary into ") +
                                                               file + "\n";
      expected.replace(expected.find(printing), printing.size(), crlf(named));
      EXPECT_EQ(r.out, expected);
      EXPECT_EQ(contents(dir), before);
    }
  }
}

// Each refusal, before the profile is read: its line, status 1, no file.
TEST(Output, Refusals) {
  TempDir dir;
  setUp(dir, kShipped[0]);
  const std::string usage = kPendrelUsage;
  const struct {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"ljii", "check", "-o", "x"}, "pendrel: the check mode writes nothing; -o is not for it\n"},
      {{"ljii", "-o", "-"}, "pendrel: -o needs a file name; standard output is the console\n"},
      {{"ljii", "list", "--output=-"},
       "pendrel: -o needs a file name; standard output is the console\n"},
      {{"ljii", "list", "--paper=a4"},
       "pendrel: --paper goes with list -o FILE.pdf or -o FILE.png only\n"},
      {{"ljii", "list", "-o", "x.job", "--resolution=100"},
       "pendrel: --resolution goes with list -o FILE.pdf or -o FILE.png only\n"},
      {{"ljii", "-o", "x.pdf", "--show-widths"},
       "pendrel: --show-widths goes with list -o FILE.pdf or -o FILE.png only\n"},
      {{"ljii", "list", "--compare-widths"},
       "pendrel: --compare-widths goes with the check mode only\n" + usage},
      {{"--widths=x.afm", "--size=10", "-o", "x"},
       "pendrel: --widths prints on standard output; -o is not for it\n"},
#ifdef PENDREL_WITH_PREVIEW
      {{"ljii", "list", "-o", "x.png", "--resolution=1500"},
       "pendrel: --resolution takes 36 to 1200 dots per inch\n"},
      {{"ljii", "list", "-o", "x.pdf", "--paper=legal"}, "pendrel: --paper takes letter or a4\n"},
#endif
  };
  auto before = contents(dir);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    RunResult r = runPendrel(dir, row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(row.out));
    EXPECT_EQ(contents(dir), before);
  }
}

}  // namespace
