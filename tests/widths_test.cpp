// pendrel --widths end to end: the table alone on standard output, in the
// form the compile reads; refusals and the codes without a character on
// standard error; no profile, no banner, no file touched. And the font
// libraries are loaded by this mode alone, never at the start of the
// others.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

struct Result {
  std::string out, err;
  int status;
};

// pendrel with args in dir, its standard error kept apart.
Result widths(const TempDir& dir, const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>pendrel.err", pendrelPath()};
  shell.insert(shell.end(), args.begin(), args.end());
  RunOptions opt;
  opt.cwd = dir.path();
  opt.noInput = true;
  opt.env = env;
  RunResult r = runProgram("/bin/sh", shell, opt);
  Result out{r.out, readFile(dir.file("pendrel.err")), r.status};
  std::remove(dir.file("pendrel.err").c_str());
  return out;
}

const char kProfile[] = "printer: laserjetii file,\n2: 80,\n3: 24,\n4: 8,\nbackspace: 8 32 8;\n";

// An AFM file with every printable ASCII character but those of lacking,
// plus e acute, each as wide as ten times its code: at 24 points a width is
// the code itself (1000 units, 24 x 300 / 72 = 100 dots to the em).
std::string testAfm(const std::string& lacking = "W~") {
  std::string afm = "StartFontMetrics 3.0\nFontName Test-Regular\nFamilyName Test Face\n"
                    "StartCharMetrics 94\n";
  char line[80];
  for (int c = 0x20; c < 0x7F; c++) {
    if (lacking.find((char)c) != std::string::npos) continue;
    std::snprintf(line, sizeof line, "C %d ; WX %d ; N uni%04X ; B 0 0 1 1 ;\n", c, 10 * c, c);
    afm += line;
  }
  afm += "C -1 ; WX 2330 ; N eacute ;\nEndCharMetrics\nEndFontMetrics\n";
  return afm;
}

#ifdef PENDREL_WITH_FONTS

bool installed(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The table's text as the compile reads it: 25 to a line.
std::string tableText(const std::vector<int>& w) {
  std::string t = "{";
  for (std::size_t i = 0; i < w.size(); i++) {
    t += std::to_string(w[i]);
    if ((i + 1) % 25 == 0)
      t += "\n ";
    else if (i + 1 < w.size())
      t += " ";
  }
  return t + "}\n";
}

TEST(Widths, TableAloneOnStandardOutputMissingCodesOnStandardError) {
  TempDir dir;
  writeFile(dir.file("test.afm"), testAfm());
  // A profile that would stop any other run: --widths never reads it.
  writeFile(dir.file("quiltype.pro"), "m nonsense");
  std::vector<int> ascii(128, 0);
  for (int c = 0x20; c < 0x7F; c++) ascii[c] = c == 'W' || c == '~' ? 0 : c;
  struct Case {
    std::vector<std::string> args;
    std::vector<int> table;
    std::string err;
  };
  std::vector<int> roman8 = ascii, latin1 = ascii;
  roman8.resize(256, 0);
  latin1.resize(256, 0);
  roman8[0xC5] = 233;  // e acute in Roman-8
  roman8[0xA9] = 96;   // the grave accent, where the font has no U+02CB
  latin1[0xE9] = 233;
  roman8[0xA0] = latin1[0xA0] = 32;  // no-break space: the space
  latin1[0xAD] = 45;                 // soft hyphen: the hyphen
  const Case cases[] = {
      {{"--widths=test.afm", "--size=24", "--symbol-set=0U"}, ascii,
       "pendrel: Test Face has no character for 2 codes: 57 7E (their widths are 0)\n"},
      {{"--size", "24", "--count=128", "--widths", "test.afm"}, ascii,
       "pendrel: Test Face has no character for 2 codes: 57 7E (their widths are 0)\n"},
      {{"--widths=./test.afm", "--size=24"}, roman8, ""},
      {{"--widths=test.afm", "--size=24", "--symbol-set=0N"}, latin1, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE(line);
    Result r = widths(dir, c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, tableText(c.table));
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    } else {
      // The codes the font lacks above the ASCII half, all on one line.
      EXPECT_EQ(r.err.rfind("pendrel: Test Face has no character for ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(" 57 7E "), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    }
  }
  std::remove(dir.file("test.afm").c_str());
  std::remove(dir.file("quiltype.pro").c_str());
  DIR* d = opendir(dir.path().c_str());
  int entries = 0;
  while (readdir(d)) entries++;
  closedir(d);
  EXPECT_EQ(entries, 2);  // no capture file, nothing else written
}

TEST(Widths, Refusals) {
  TempDir dir;
  writeFile(dir.file("test.afm"), testAfm());
  writeFile(dir.file("notes.txt"), "StartFontMetric 3.0\nno font\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--widths=notes.txt", "--size=10"}, "'notes.txt' is not a font file"},
      {{"--widths=.", "--size=10"}, "'.' is not a font file"},
      {{"--widths=gone.ttf", "--size=10"}, "can't read 'gone.ttf' (No such file or directory)"},
      {{"--widths=test.afm"}, "--size takes points from 1 to 999, with at most two decimals"},
      {{"--widths=test.afm", "--size=0.5"},
       "--size takes points from 1 to 999, with at most two decimals"},
      {{"--widths=test.afm", "--size=9.755"},
       "--size takes points from 1 to 999, with at most two decimals"},
      {{"--widths=test.afm", "--size=1000"},
       "--size takes points from 1 to 999, with at most two decimals"},
      {{"--widths=test.afm", "--size=10", "--count=255"}, "--count takes 128 or 256"},
      {{"--widths=test.afm", "--size=10", "--symbol-set=19U"},
       "unknown symbol set '19U' (8U, 0N, 10U or 0U)"},
      {{"--widths=test.afm", "--size=10", "fonts"}, "--widths takes no name or mode word"},
      {{"fonts", "list", "--widths=test.afm", "--size=10"}, "--widths takes no name or mode word"},
      {{"--widths=:bold", "--size=10"}, "':bold' names no font family"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Result r = widths(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pendrel: " + c.err + "\n");
  }
}

// A family fontconfig has not got: its nearest match is named, never used.
TEST(Widths, AMissingFamilyIsRefused) {
  TempDir dir;
  for (const char* family : {"Nimbus Sanz", "Helvetica"}) {
    Result r = widths(dir, {std::string("--widths=") + family, "--size=10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::string head = std::string("pendrel: no font of the family '") + family +
                       "' (the nearest is '";
    EXPECT_EQ(r.err.substr(0, head.size()), head);
    EXPECT_EQ(r.err.substr(r.err.size() - 3), "')\n");
  }
}

// The system's fonts: a pattern, Roman-8 by default, 0xC5 with e acute's
// width, 0xFF the one code Nimbus Sans has no character for.
TEST(Widths, FontsOfTheSystem) {
  if (!installed("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"))
    GTEST_SKIP() << "fonts-urw-base35 not installed";
  TempDir dir;
  Result r = widths(dir, {"--widths=Nimbus Sans", "--size=10"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "pendrel: Nimbus Sans has no character for 1 code: FF (its width is 0)\n");
  Result latin1 = widths(dir, {"--widths=nimbus sans", "--size=10", "--symbol-set=0n"});
  EXPECT_EQ(latin1.status, 0);
  EXPECT_EQ(latin1.err, "");
  // The 26 lines of two 256-entry tables: entry 0xC5 of Roman-8 and 0xE9
  // of ISO 8859-1 are both e acute (556 of 1000 units: 23 dots).
  auto entry = [](const std::string& table, int code) {
    std::string t = table.substr(1);
    std::size_t at = 0;
    for (int i = 0; i < code; i++) at = t.find_first_of(" \n", t.find_first_not_of(" \n", at));
    return std::stoi(t.substr(t.find_first_not_of(" \n", at)));
  };
  EXPECT_EQ(entry(r.out, 0xC5), 23);
  EXPECT_EQ(entry(latin1.out, 0xE9), 23);
  EXPECT_EQ(entry(r.out, 'W'), 39);
  EXPECT_EQ(entry(r.out, 0xFF), 0);

  if (!installed("/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf"))
    GTEST_SKIP() << "fonts-liberation2 not installed";
  Result italic = widths(dir, {"--widths=Liberation Serif:italic", "--size=8.5", "--count=128"});
  EXPECT_EQ(italic.status, 0);
  EXPECT_EQ(italic.err, "");
  Result file = widths(dir, {"--widths=/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
                             "--size=8.5", "--count=128"});
  EXPECT_EQ(file.out, italic.out);
  EXPECT_NE(italic.out, widths(dir, {"--widths=Liberation Serif", "--size=8.5", "--count=128"}).out);
}

// A table that --widths made, pasted into a description, compiles, lists
// and checks clean.
TEST(Widths, APastedTableCompilesListsAndChecksClean) {
  TempDir dir;
  writeFile(dir.file("test.afm"), testAfm(""));
  Result table = widths(dir, {"--widths=test.afm", "--size=24", "--count=128"});
  ASSERT_EQ(table.status, 0);
  writeFile(dir.file("quiltype.pro"), kProfile);
  writeFile(dir.file("fonts.prt"),
            "\"Widths from a test face\"\n1\n"
            "Test24 100 0 0 0 0 \"\\e(0U\\e(s1p24v0s0b4T\" \"widths: pendrel --widths=test.afm "
            "--size=24 --count=128\"\n" +
                table.out);
  Result compiled = widths(dir, {"fonts"});
  EXPECT_EQ(compiled.status, 0) << compiled.out;
  EXPECT_EQ(compiled.err, "");
  Result listed = widths(dir, {"fonts", "list"});
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_FALSE(readFile(dir.file("quilprn.cap")).empty());
  Result checked = widths(dir, {"fonts.prt", "check"});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_NE(checked.out.find("no problems found"), std::string::npos) << checked.out;
}

// The check compares a table with the font that shares its typeface's
// metrics, at the font's height exactly (42 dots: 10.08 points): a table
// that --widths made of that font at that size compiles, lists and checks
// clean, in the text and in its PRF file; one entry changed by 3 is the one finding; a
// typeface whose metrics no font shares is said.
TEST(Widths, TheCheckComparesATableWithItsFont) {
  if (!installed("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"))
    GTEST_SKIP() << "fonts-urw-base35 not installed";
  TempDir dir;
  writeFile(dir.file("quiltype.pro"), kProfile);
  Result table = widths(dir, {"--widths=Nimbus Sans", "--size=10.08"});
  ASSERT_EQ(table.status, 0);
  auto describe = [&](const std::string& typeface, const std::string& widths) {
    writeFile(dir.file("fonts.prt"), "\"Helvetica\"\n1\nHelv 42 0 0 0 0 \"\\e(8U\\e(s1p10v0s0b" +
                                         typeface + "T\" \"\"\n" + widths);
  };
  auto check = [&](const std::string& name) {
    return widths(dir, {name, "check", "--compare-widths"});
  };
  const std::string clean = "no problems found\r\n";
  auto findings = [&](const Result& r) {
    std::size_t at = r.out.find("Checking the ");
    return r.out.substr(r.out.find('\n', at) + 1);
  };
  describe("4", table.out);
  EXPECT_EQ(findings(check("fonts.prt")), clean);
  ASSERT_EQ(widths(dir, {"fonts"}).status, 0);
  EXPECT_EQ(findings(check("fonts.prf")), clean);
  EXPECT_EQ(widths(dir, {"fonts", "list"}).status, 0);

  // W is the 88th value of the table (0x57): 3 more than the font's.
  std::string changed = table.out;
  std::size_t at = 1;
  for (int i = 0; i < 'W'; i++) at = changed.find_first_not_of(" \n", changed.find_first_of(" \n", at));
  std::size_t end = changed.find_first_of(" \n", at);
  int font = std::stoi(changed.substr(at, end - at));
  changed.replace(at, end - at, std::to_string(font + 3));
  describe("4", changed);
  std::string finding = "width table of Helv differs from Nimbus Sans at 10.08 points for 1 "
                        "character: W " + std::to_string(font + 3) + " (the font has " +
                        std::to_string(font) + ")";
  Result r = check("fonts.prt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(findings(r), crlf("fonts.prt:4:1: warning: " + finding + "\n0 errors, 1 warning\n"));
  ASSERT_EQ(widths(dir, {"-f", "fonts"}).status, 0);
  EXPECT_EQ(findings(check("fonts.prf")),
            crlf("fonts.prf: font 0 (Helv): warning: " + finding + "\n0 errors, 1 warning\n"));
  // Without the option the tables are not compared.
  EXPECT_EQ(widths(dir, {"fonts.prt", "check"}).status, 0);

  describe("4148", table.out);
  EXPECT_EQ(findings(check("fonts.prt")),
            crlf("fonts.prt:4:1: warning: no font on this system shares the metrics of typeface "
                 "4148 (Univers): its width table is not compared\n0 errors, 1 warning\n"));
}

// The dynamic loader's own account of each run: the compile, the text
// mode, the listing and the check load neither FreeType nor fontconfig,
// and --widths loads both.
TEST(Widths, OnlyTheWidthsModeLoadsTheFontLibraries) {
  TempDir dir;
  writeFile(dir.file("test.afm"), testAfm());
  writeFile(dir.file("quiltype.pro"), kProfile);
  writeFile(dir.file("fonts.prt"), "\"Demo\"\n1\nCourier 50 0 0 30 0 \"\\e(s3T\" \"\"\n");
  auto loaded = [&](const std::vector<std::string>& args) {
    std::string log = dir.file("ld");
    widths(dir, args, {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", log}});
    std::string all;
    DIR* d = opendir(dir.path().c_str());
    for (struct dirent* e; (e = readdir(d)) != nullptr;) {
      std::string name = e->d_name;
      if (name.rfind("ld.", 0) == 0) {
        all += readFile(dir.file(name));
        std::remove(dir.file(name).c_str());
      }
    }
    closedir(d);
    EXPECT_NE(all.find("pendrel"), std::string::npos) << "no loader log";
    return all.find("libfreetype.so") != std::string::npos ||
           all.find("libfontconfig.so") != std::string::npos;
  };
  const std::vector<std::vector<std::string>> others = {
      {"-f", "fonts"},  {"-f", "fonts", "t"}, {"fonts", "list"}, {"fonts", "list", "-o", "x.job"},
      {"fonts", "check"}, {"--help"}};
  for (const auto& args : others) EXPECT_FALSE(loaded(args)) << args[0] << " " << args[1];
  EXPECT_TRUE(loaded({"--widths=test.afm", "--size=10"}));
  EXPECT_TRUE(loaded({"fonts", "check", "--compare-widths"}));
}

#else

TEST(Widths, ABuildWithoutFontsSaysSo) {
  TempDir dir;
  writeFile(dir.file("test.afm"), testAfm());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--widths=test.afm", "--size=10"},
        std::vector<std::string>{"--widths=Nimbus Sans"}}) {
    Result r = widths(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pendrel: this pendrel was built without fonts (FreeType, fontconfig)\n");
  }
  // The check's comparison is refused on the console, as the check's lines.
  writeFile(dir.file("fonts.prt"), "\"Demo\"\n1\nCourier 50 0 0 30 0 \"\\e(s3T\" \"\"\n");
  Result r = widths(dir, {"fonts", "check", "--compare-widths"});
  EXPECT_EQ(r.status, 1);
  const std::string line =
      crlf("pendrel: this pendrel was built without fonts (FreeType, fontconfig)\n");
  ASSERT_GE(r.out.size(), line.size());
  EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line);
}

#endif

TEST(Widths, ItsOptionsGoWithItOnly) {
  TempDir dir;
  // --widths is no check: --family beside it is refused.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--widths=x.afm", "--size=10", "--family=hp"},
        std::vector<std::string>{"fonts", "check", "--family=hp", "--widths=x.afm"}}) {
    Result r = widths(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(std::string("pendrel: --family goes with the check mode only\n") +
                          kPendrelUsage));
  }
  for (const char* option : {"--size=10", "--symbol-set=8U", "--count=128"}) {
    Result r = widths(dir, {"fonts", option});
    EXPECT_EQ(r.status, 1);
    std::string name = std::string(option).substr(0, std::string(option).find('='));
    EXPECT_EQ(r.out, crlf("pendrel: " + name + " goes with --widths only\n" + kPendrelUsage));
  }
}

}  // namespace
