/*
 * Runs argument lists, stems and file names through readCommandLine, compileCommand and
 * stemLength, mostly from tables of inputs with the results expected. The helper read builds an
 * argv from a list and keeps its strings in a shared vector that the next call replaces, so a
 * CommandLine has to be compared before another is read. Refusals are checked by their exact
 * wording, so a changed message has to be changed here too.
 */
#include "pendrel/front/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pendrel/fonts/draw.h"
#include "pendrel/fonts/preview.h"

namespace {

std::vector<std::string> words;  // what the command line read points into

CommandLine read(const std::vector<std::string>& args) {
  words = args;
  // The program name takes argv[0], so an empty list still gives argc 1. This has to come before
  // the pointers are taken: inserting moves the strings, and a pointer taken earlier could lead to
  // the wrong text or to freed memory.
  words.insert(words.begin(), "pendrel");
  std::vector<char*> argv;
  // An empty argument works too: w[0] is then its terminating null, so it arrives as an empty
  // string and not as a missing one.
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  CommandLine line;
  // The count comes from words, since argv has the closing null as one entry more: {"fonts", "T"}
  // gives argc 3 and four entries in argv.
  readCommandLine((int)words.size(), argv.data(), &line);
  // The argv array ends with this call while the strings live on in words, so the result may point
  // at the strings but not into the array.
  return line;
}

TEST(CommandLine, WordsOptionsAndTheirOrder) {
  struct Row {
    std::vector<std::string> args;
    CommandAction action;
    const char* name;  // with run
    // The mode is one lower-case letter however it was typed: "T" and "text" both give 't', and a
    // name alone gives 'p'. The 0 of the rows that do not run is not compared.
    int mode;
    bool force;
    const char* unknown;  // with unknownOption and ambiguousOption
  };
  using A = CommandAction;
  // Long options may be shortened while they stay unique: --fo is --force, but --f=hp could also
  // be --family. After "--" words are no longer options, so "-odd" is a name there, and "-t" after
  // "fonts" is a wrong mode. Of a wrong option and --help the first one decides, and --help wins
  // over too many words.
  const Row rows[] = {
      {{"fonts"}, A::run, "fonts", 'p', false, nullptr},
      {{"fonts", "T"}, A::run, "fonts", 't', false, nullptr},
      {{"-f", "fonts", "list"}, A::run, "fonts", 'l', true, nullptr},
      {{"fonts", "text", "--force"}, A::run, "fonts", 't', true, nullptr},
      {{"fonts", "--fo"}, A::run, "fonts", 'p', true, nullptr},
      {{"-"}, A::run, "-", 'p', false, nullptr},
      {{"--", "-odd", "t"}, A::run, "-odd", 't', false, nullptr},
      {{}, A::usage, nullptr, 0, false, nullptr},
      {{"a", "b", "c"}, A::usage, nullptr, 0, false, nullptr},
      {{"fonts", "x"}, A::usage, nullptr, 0, false, nullptr},
      {{"fonts", ""}, A::usage, nullptr, 0, false, nullptr},
      {{"--", "fonts", "-t"}, A::usage, nullptr, 0, false, nullptr},
      {{"fonts", "-t"}, A::unknownOption, nullptr, 0, false, "-t"},
      {{"--colour", "--help"}, A::unknownOption, nullptr, 0, false, "--colour"},
      {{"--help", "-x"}, A::help, nullptr, 0, false, nullptr},
      {{"a", "b", "c", "--hel"}, A::help, nullptr, 0, false, nullptr},
      {{"fonts", "--version"}, A::version, nullptr, 0, false, nullptr},
      {{"--force=1", "fonts"}, A::unknownOption, nullptr, 0, false, "--force=1"},
      {{"fonts", "--f=hp", "--help"}, A::ambiguousOption, nullptr, 0, false, "--f=hp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    CommandLine line = read(row.args);
    // A wrong action ends the test here, because the fields below are only compared for the action
    // they belong to; the rows after it are then not tried. The casts let a failure print plain
    // numbers.
    ASSERT_EQ((int)line.action, (int)row.action);
    if (row.action == A::run) {
      EXPECT_STREQ(line.name, row.name);
      EXPECT_EQ(line.mode, row.mode);
      EXPECT_EQ(line.force, row.force);
    }
    if (row.action == A::unknownOption || row.action == A::ambiguousOption) {
      EXPECT_STREQ(line.unknown, row.unknown);
    }
  }
}

// --family goes with a check alone; a value other than hp or canon is an
// unknown option, reported as written.
TEST(CommandLine, FamilyOfTheCheck) {
  struct Row {
    std::vector<std::string> args;
    CommandAction action;
    bool familyGiven;
    // Compared only where familyGiven is true; in the other rows kHp just fills the place.
    PrinterFamily family;
    const char* unknown;
  };
  using A = CommandAction;
  constexpr PrinterFamily kHp = PrinterFamily::kHp, kCanon = PrinterFamily::kCanon;
  // The value is matched in lower case only, though the mode may be "C". A value given as a word
  // of its own is reported joined by a space, as "--family pcl". Without a name or mode,
  // --family=hp is still refused for the missing check and not answered with the usage.
  const Row rows[] = {
      {{"fonts", "check"}, A::run, false, kHp, nullptr},
      {{"fonts", "C", "--family=canon"}, A::run, true, kCanon, nullptr},
      {{"--family", "hp", "fonts", "check"}, A::run, true, kHp, nullptr},
      {{"--fam=canon", "fonts", "c"}, A::run, true, kCanon, nullptr},
      {{"fonts", "--family=hp"}, A::familyWithoutCheck, true, kHp, nullptr},
      {{"fonts", "list", "--family=canon"}, A::familyWithoutCheck, true, kCanon, nullptr},
      {{"--family=hp"}, A::familyWithoutCheck, true, kHp, nullptr},
      {{"fonts", "check", "--family=HP"}, A::unknownOption, false, kHp, "--family=HP"},
      {{"fonts", "check", "--family", "pcl"}, A::unknownOption, false, kHp, "--family pcl"},
      {{"fonts", "check", "--family="}, A::unknownOption, false, kHp, "--family="},
      {{"fonts", "check", "--family"}, A::unknownOption, false, kHp, "--family"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    CommandLine line = read(row.args);
    ASSERT_EQ((int)line.action, (int)row.action);
    // Looked at for refused lines as well: a valid family stays recorded when the check is
    // missing, and a wrong value leaves it not given.
    EXPECT_EQ(line.familyGiven, row.familyGiven);
    if (row.familyGiven) {
      EXPECT_EQ((int)line.family, (int)row.family);
    }
    if (row.action == A::run) {
      EXPECT_EQ(line.mode, 'c');
    }
    if (row.unknown) {
      EXPECT_STREQ(line.unknown, row.unknown);
    }
  }
}

// -o and the preview's options against the mode they are given with; the
// refusals in the order they are looked at.
TEST(CommandLine, OutputAndThePreviewsOptions) {
  struct Row {
    std::vector<std::string> args;
    const char* refusal;  // nullptr: a run
    bool drawn = false;   // a PDF or PNG pages, which a build without the preview refuses
    OutputKind kind = OutputKind::kJob;
    Paper paper = Paper::kLetter;
    int dpi = kDefaultDpi;
  };
  constexpr OutputKind kJob = OutputKind::kJob, kPdf = OutputKind::kPdf, kPng = OutputKind::kPng;
  constexpr Paper kLetter = Paper::kLetter, kA4 = Paper::kA4;
  // The last ending decides the kind, in either case: Summary.PDF is drawn, x.pdf.job is a job. A
  // PDF name is not enough for the preview's options; the mode must be list too, so "fonts -o
  // x.pdf --resolution=100" is refused.
  const Row rows[] = {
      {{"fonts", "-o", "x.prf"}, nullptr, false, kJob, kLetter, 150},
      {{"fonts", "t", "--output=x.prt"}, nullptr, false, kJob, kLetter, 150},
      {{"fonts", "list", "--output=Summary.PDF"}, nullptr, true, kPdf, kLetter, 150},
      {{"fonts", "list", "-o", "x.pdf.job"}, nullptr, false, kJob, kLetter, 150},
      {{"fonts", "l", "-opages.png", "--pa=A4", "--res", "100", "--sh"}, nullptr, true, kPng, kA4,
       100},
      {{"fonts", "check", "-o", "x"}, "the check mode writes nothing; -o is not for it"},
      {{"fonts", "list", "-o", "-"}, "-o needs a file name; standard output is the console"},
      {{"fonts", "-o", ""}, "-o needs a file name"},
      {{"fonts", "list", "--paper=letter"}, "--paper goes with list -o FILE.pdf or -o FILE.png only"},
      {{"fonts", "list", "-o", "x.job", "--show-widths", "--paper=a4"},
       "--show-widths goes with list -o FILE.pdf or -o FILE.png only"},
      {{"fonts", "-o", "x.pdf", "--resolution=100"},
       "--resolution goes with list -o FILE.pdf or -o FILE.png only"},
      {{"fonts", "list", "-o", "x.png", "--resolution=35"}, kDpiRange, true},
      {{"fonts", "list", "-o", "x.png", "--resolution=1201"}, kDpiRange, true},
      {{"fonts", "list", "-o", "x.png", "--resolution=1e3"}, kDpiRange, true},
      {{"fonts", "list", "-o", "x.png", "--resolution="}, kDpiRange, true},
      {{"fonts", "list", "-o", "x.png", "--paper=legal"}, "--paper takes letter or a4", true},
      {{"--widths=x.afm", "--size=10", "-o", "y"},
       "--widths prints on standard output; -o is not for it"},
      {{"--widths=x.afm", "--size=10", "--paper=a4"},
       "--paper goes with list -o FILE.pdf or -o FILE.png only"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    CommandLine line = read(row.args);
    std::string refusal = row.refusal ? row.refusal : "";
    // Without the preview this refusal comes before those of the paper and resolution values, so
    // it also replaces the text of a row such as --resolution=35.
    if (row.drawn && !previewBuilt()) refusal = kPreviewNotBuilt;
    if (refusal.empty()) {
      ASSERT_EQ((int)line.action, (int)CommandAction::run);
      EXPECT_NE(line.output, nullptr);
      EXPECT_EQ((int)line.outputKind, (int)row.kind);
      // Paper and resolution mean something only for a drawn summary, so the values in the kJob
      // rows are not compared.
      if (row.kind != kJob) {
        EXPECT_EQ((int)line.preview.paper, (int)row.paper);
        EXPECT_EQ(line.preview.dpi, row.dpi);
      }
    } else {
      ASSERT_EQ((int)line.action, (int)CommandAction::refused);
      EXPECT_EQ(line.refusal, refusal);
      // The usage is printed after a refusal only when this is set; these messages stand alone.
      EXPECT_FALSE(line.refusalUsage);
    }
  }
}

// --compare-widths goes with a check alone, and the usage follows its
// refusal, as --family's.
TEST(CommandLine, CompareWidthsOfTheCheck) {
  EXPECT_TRUE(read({"fonts", "check", "--compare-widths"}).compareWidths);
  EXPECT_FALSE(read({"fonts", "check"}).compareWidths);
  // The first list names its type because the loop takes the element type of the whole braced list
  // from it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"fonts", "list", "--compare"}, {"--compare-widths"},
        {"--widths=x.afm", "--size=10", "--compare-widths"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    CommandLine line = read(args);
    ASSERT_EQ((int)line.action, (int)CommandAction::refused);
    EXPECT_STREQ(line.refusal, "--compare-widths goes with the check mode only");
    EXPECT_TRUE(line.refusalUsage);
  }
  // Two options begin with --co, three with --s.
  EXPECT_EQ((int)read({"fonts", "check", "--co"}).action, (int)CommandAction::ambiguousOption);
  EXPECT_EQ((int)read({"fonts", "--s"}).action, (int)CommandAction::ambiguousOption);
}

// Short options may share one dash, as -fq, and quiet leaves the line a normal run wherever it
// stands.
TEST(CommandLine, QuietAnywhere) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-q", "fonts"}, {"fonts", "list", "--quiet"}, {"-fq", "fonts", "t"}, {"--qu", "x"}}) {
    CommandLine line = read(args);
    EXPECT_EQ((int)line.action, (int)CommandAction::run) << args[0];
    EXPECT_TRUE(line.quiet) << args[0];
  }
  EXPECT_FALSE(read({"fonts"}).quiet);
}

// The command that makes a PRF file, as a shell reads it back.
TEST(CommandLine, TheCompileCommandAsTheShellTakesIt) {
  const struct {
    std::string stem;
    const char* command;
  } rows[] = {
      {"ljii", "pendrel ljii"},
      {"../fonts/lj-4_", "pendrel ../fonts/lj-4_"},
      {"my.printers/A+B-2", "pendrel my.printers/A+B-2"},
      {"with space", "pendrel 'with space'"},
      {"it's", "pendrel 'it'\\''s'"},
      {"$HOME*", "pendrel '$HOME*'"},
      {"-odd", "pendrel -- -odd"},
      {"-o d", "pendrel -- '-o d'"},
      {"", "pendrel ''"},
  };
  for (const auto& row : rows) {
    char out[64];
    // The length is passed along because a run hands over the whole name with only its stem
    // counted, not a string that ends there.
    compileCommand(row.stem.data(), row.stem.size(), out, sizeof out);
    EXPECT_STREQ(out, row.command) << row.stem;
  }
  // Twelve bytes hold eleven characters and the null: "pendrel " takes eight, the quote one, and
  // "wi" the last two. The command is cut off there with its quote left open.
  char small[12];
  compileCommand("with space", 10, small, sizeof small);
  EXPECT_STREQ(small, "pendrel 'wi");
}

TEST(CommandLine, TheStemEndsAtTheFirstDotOfTheLastComponent) {
  struct Row {
    const char* name;
    const char* stem;
    bool cut;
  };
  // Dots in directories do not count: "a.b/c.d/e.f.g" keeps nine characters, up to the "e". A last
  // component that begins with a dot leaves nothing of itself, so ".." gives an empty stem.
  const Row rows[] = {
      {"lj4", "lj4", false},
      {"./lj4", "./lj4", false},
      {"../fonts/lj4", "../fonts/lj4", false},
      {"my.printers/lj4", "my.printers/lj4", false},
      {"lj4.prt", "lj4", true},
      {"lj4.v2.prt", "lj4", true},
      {"a.b/c.d/e.f.g", "a.b/c.d/e", true},
      {".hidden", "", true},
      {"dir/.hidden", "dir/", true},
      {"..", "", true},
      {"dir/", "dir/", false},
  };
  for (const Row& row : rows) {
    // Left unset on purpose of the call: stemLength has to write it whether or not something was
    // cut.
    bool cut;
    std::size_t n = stemLength(row.name, &cut);
    EXPECT_EQ(std::string(row.name, n), row.stem) << row.name;
    EXPECT_EQ(cut, row.cut) << row.name;
  }
}

}  // namespace
