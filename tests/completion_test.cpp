// The bash completions of the source tree (what the install copies), called
// as bash calls them: COMP_WORDS holds the words as typed, quotes and
// backslashes included, and the function's COMPREPLY and its compopt
// options are what bash then puts on the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

// A word in single quotes, for the script.
std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Completion {
  std::string offered;  // COMPREPLY sorted, as bash shows it, "|" between the entries
  std::string options;  // the compopt calls' arguments, in order
};

// Runs the program's completion on the words typed, the last one being
// completed. compopt works only while bash completes, so a function
// takes its place and notes what it was asked.
Completion complete(const std::string& dir, const std::string& program,
                    const std::vector<std::string>& words) {
  std::string typed;
  for (const std::string& w : words) typed += " " + quoted(w);
  const std::string script =
      "compopt() { asked_+=\" $*\"; }; . " + quoted(std::string(SOURCE_DIR) + "/completion/" +
                                                      program) +
      "; COMP_WORDS=(" + typed + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _" + program +
      " " + program + " \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"" +
      "; printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd '|'; echo \"${asked_# }\"";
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
  void check(const std::string& program, const std::vector<std::string>& words,
             const std::string& offered, const std::string& options) {
    SCOPED_TRACE(testing::PrintToString(words));
    Completion c = complete(work_.path(), program, words);
    EXPECT_EQ(c.offered, offered);
    EXPECT_EQ(c.options, options);
  }
  TempDir work_;
};

// Names are offered as they are, and with -o filenames, so that bash quotes
// them on the command line; what was typed is read as the shell reads it.
// Options only for a word that begins with "-".
TEST_F(BashCompletion, PendrelNamesQuotedOptionsAfterADashThenModeWords) {
  const std::string names = "-o filenames";
  const struct {
    std::vector<std::string> words;
    const char* offered;
    std::string options;
  } rows[] = {
      {{"pendrel", "l"}, "lj4|lj5", names},
      {{"pendrel", ""}, "-odd|a&b$c|d.prd/|it's|lj4|lj5|my dir/|my.printers/|with space", names},
      {{"pendrel", "w"}, "with space", names},
      {{"pendrel", "with\\ s"}, "with space", names},
      {{"pendrel", "\"with s"}, "with space", names},
      {{"pendrel", "'it"}, "it's", names},
      {{"pendrel", "a\\&b"}, "a&b$c", names},
      {{"pendrel", "my"}, "my dir/|my.printers/", names},
      {{"pendrel", "my\\ "}, "my dir/", names + " -o nospace"},
      {{"pendrel", "my\\ dir/"}, "my dir/x", names},
      {{"pendrel", "my.printers/"}, "my.printers/canon", names},
      {{"pendrel", "-"}, "--family=|--force|--help|--version|-f", ""},
      {{"pendrel", "--f"}, "--family=|--force", ""},
      {{"pendrel", "--fa"}, "--family=", "-o nospace"},
      {{"pendrel", "--", "-"}, "-odd", names},
      {{"pendrel", "-f", "lj4", ""}, "check|list|text", ""},
      {{"pendrel", "with\\ space", "l"}, "list", ""},
      {{"pendrel", "lj4", "c"}, "check", ""},
      {{"pendrel", "lj4", "check", "--family", "=", "c"}, "canon", ""},
      {{"pendrel", "--family", "=", "hp", "lj4", ""}, "check|list|text", ""},
      {{"pendrel", "lj4", "list", ""}, "", ""},
  };
  for (const auto& row : rows) check("pendrel", row.words, row.offered, row.options);
}

// A directory whose name ends in .prd is offered once, as a directory.
TEST_F(BashCompletion, TavletOffersEachNameOnce) {
  const std::string names = "-o filenames";
  const struct {
    std::vector<std::string> words;
    const char* offered;
    std::string options;
  } rows[] = {
      {{"tavlet", ""}, "d.prd/|fonts.prd|my dir/|my.printers/|two words.prd", names},
      {{"tavlet", "d"}, "d.prd/", names + " -o nospace"},
      {{"tavlet", "two\\ w"}, "two words.prd", names},
      {{"tavlet", "'two"}, "two words.prd", names},
      {{"tavlet", "--"}, "--help|--version", ""},
      {{"tavlet", "--", "-"}, "", names},
      {{"tavlet", "fonts.prd", ""}, "", ""},
  };
  for (const auto& row : rows) check("tavlet", row.words, row.offered, row.options);
}

}  // namespace
