// The bash completions of the source tree (what the install copies), called
// as bash calls them: COMP_WORDS holds the words as typed, quotes and
// backslashes included, and the function's COMPREPLY and its compopt
// options are what bash then puts on the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

struct Completion {
  std::string offered;  // COMPREPLY sorted, as bash shows it, "|" between the entries
  std::string options;  // the compopt calls' arguments, in order
};

// Runs the completion of the program named by the first word on the words
// typed, the last one being completed. compopt works only while bash
// completes, so a function takes its place and notes what it was asked.
Completion complete(const std::string& dir, const std::vector<std::string>& words) {
  const std::string& program = words[0];
  std::string typed;
  for (const std::string& w : words) typed += " " + shellQuoted(w);
  const std::string script =
      "compopt() { asked_+=\" $*\"; }\n"
      ". " + shellQuoted(sourceDir() + "/completion/" + program) + "\n" +
      "COMP_WORDS=(" + typed + ")\n"
      "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      "_" + program + " " + program +
      " \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
      "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd '|'\n"
      "echo \"${asked_# }\"\n";
  RunOptions opt;
  opt.cwd = dir;
  opt.noInput = true;
  opt.env = {{"LC_ALL", "C"}};  // the order of sort
  RunResult r = runProgram("/bin/bash", {"--norc", "-c", script}, opt);
  EXPECT_EQ(r.status, 0) << r.out;
  std::size_t end = r.out.find('\n');
  if (end == std::string::npos) return {r.out, ""};
  return {r.out.substr(0, end), r.out.substr(end + 1, r.out.size() - end - 2)};
}

// The words typed, the program's name first; what is offered; the compopt
// options asked for.
struct Row {
  std::vector<std::string> words;
  const char* offered;
  const char* options;
};
const char kNames[] = "-o filenames";
const char kNamesNoSpace[] = "-o filenames -o nospace";

class BashCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
    for (const char* d : {"my.printers", "my dir", "d.prd"})
      ASSERT_EQ(mkdir(work_.file(d).c_str(), 0755), 0);
    for (const char* f : {"lj4.prt", "lj4.prf", "lj5.prf", "lj4.v2.prt", "notes.txt", "fonts.prd",
                          "with space.prt", "it's.prf", "a&b$c.prt", "-odd.prt", "two words.prd",
                          "my.printers/canon.prt", "my dir/x.prt"})
      writeFile(work_.file(f), "");
  }
  void check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::PrintToString(row.words));
      Completion c = complete(work_.path(), row.words);
      EXPECT_EQ(c.offered, row.offered);
      EXPECT_EQ(c.options, row.options);
    }
  }
  TempDir work_;
};

// Names are offered as they are, and with -o filenames, so that bash quotes
// them on the command line; what was typed is read as the shell reads it.
// Options only for a word that begins with "-".
TEST_F(BashCompletion, PendrelNamesQuotedOptionsAfterADashThenModeWords) {
  check({
      {{"pendrel", "l"}, "lj4|lj5", kNames},
      {{"pendrel", ""}, "-odd|a&b$c|d.prd/|it's|lj4|lj5|my dir/|my.printers/|with space", kNames},
      {{"pendrel", "w"}, "with space", kNames},
      {{"pendrel", "with\\ s"}, "with space", kNames},
      {{"pendrel", "\"with s"}, "with space", kNames},
      {{"pendrel", "'it"}, "it's", kNames},
      {{"pendrel", "a\\&b"}, "a&b$c", kNames},
      {{"pendrel", "my"}, "my dir/|my.printers/", kNames},
      {{"pendrel", "my\\ "}, "my dir/", kNamesNoSpace},
      {{"pendrel", "my\\ dir/"}, "my dir/x", kNames},
      {{"pendrel", "my.printers/"}, "my.printers/canon", kNames},
      {{"pendrel", "-"},
       "--compare-widths|--count=|--family=|--force|--help|--output=|--paper=|--quiet|"
       "--resolution=|--show-widths|--size=|--symbol-set=|--version|--widths=|-f|-o|-q",
       ""},
      {{"pendrel", "--f"}, "--family=|--force", ""},
      {{"pendrel", "--q"}, "--quiet", ""},
      {{"pendrel", "-q", "l"}, "lj4|lj5", kNames},
      {{"pendrel", "lj4", "--quiet", "l"}, "list", ""},
      {{"pendrel", "--fa"}, "--family=", "-o nospace"},
      {{"pendrel", "--", "-"}, "-odd", kNames},
      {{"pendrel", "-f", "lj4", ""}, "check|list|text", ""},
      {{"pendrel", "with\\ space", "l"}, "list", ""},
      {{"pendrel", "lj4", "c"}, "check", ""},
      {{"pendrel", "lj4", "check", "--family", "=", "c"}, "canon", ""},
      {{"pendrel", "--family", "=", "hp", "lj4", ""}, "check|list|text", ""},
      {{"pendrel", "lj4", "list", ""}, "", ""},
  });
}

// The values of the width table's options, and theirs are no words.
TEST_F(BashCompletion, PendrelWidthsOptionsAndTheirValues) {
  check({
      {{"pendrel", "--s"}, "--show-widths|--size=|--symbol-set=", ""},
      {{"pendrel", "--co"}, "--compare-widths|--count=", ""},
      {{"pendrel", "--w"}, "--widths=", "-o nospace"},
      {{"pendrel", "--symbol-set=1"}, "--symbol-set=10U", ""},
      {{"pendrel", "--sy", "=", ""}, "0N|0U|10U|8U", ""},
      {{"pendrel", "--count", "="}, "128|256", ""},
      {{"pendrel", "--widths=lj4.v"}, "--widths=lj4.v2.prt", kNames},
      {{"pendrel", "--widths", "no"}, "notes.txt", kNames},
      {{"pendrel", "--size="}, "", ""},
      {{"pendrel", "--size", "10", "l"}, "lj4|lj5", kNames},
      {{"pendrel", "--widths", "x.afm", "--size=10", "lj4", ""}, "check|list|text", ""},
  });
}

// -o and the preview's options: files for -o, the papers, and their values
// are no words.
TEST_F(BashCompletion, PendrelOutputAndPreviewOptions) {
  check({
      {{"pendrel", "lj4", "list", "-o", "no"}, "notes.txt", kNames},
      {{"pendrel", "-fo", "no"}, "notes.txt", kNames},
      {{"pendrel", "--output=no"}, "--output=notes.txt", kNames},
      {{"pendrel", "--out", "=", "no"}, "notes.txt", kNames},
      {{"pendrel", "--paper="}, "--paper=a4|--paper=letter", ""},
      {{"pendrel", "--pa", "=", "l"}, "letter", ""},
      {{"pendrel", "--resolution="}, "", ""},
      {{"pendrel", "--p"}, "--paper=", "-o nospace"},
      {{"pendrel", "-o", "x.pdf", "--resolution", "100", "l"}, "lj4|lj5", kNames},
      {{"pendrel", "-o", "x.pdf", "--paper=a4", "lj4", ""}, "check|list|text", ""},
      {{"pendrel", "lj4", "-o", "x.png", "--show-widths", ""}, "check|list|text", ""},
      {{"pendrel", "lj4", "check", "--com"}, "--compare-widths", ""},
  });
}

// A directory whose name ends in .prd is offered once, as a directory.
TEST_F(BashCompletion, TavletOffersEachNameOnce) {
  check({
      {{"tavlet", ""}, "d.prd/|fonts.prd|my dir/|my.printers/|two words.prd", kNames},
      {{"tavlet", "d"}, "d.prd/", kNamesNoSpace},
      {{"tavlet", "two\\ w"}, "two words.prd", kNames},
      {{"tavlet", "'two"}, "two words.prd", kNames},
      {{"tavlet", "--"}, "--help|--version", ""},
      {{"tavlet", "--", "-"}, "", kNames},
      {{"tavlet", "fonts.prd", ""}, "", ""},
  });
}

}  // namespace
