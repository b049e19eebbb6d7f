/*
 * Checks the option reader by feeding it whole command lines and comparing flat lists of strings.
 * readAll drives optionsStart and then optionsNext until the end or the first option that is
 * unknown or ambiguous, and the tests state what it should have gathered. The ambiguity line and
 * the help lines are compared as exact text. getopt_long keeps its place in globals, so the lines
 * are read one after another, each from a fresh optionsStart.
 */
#include "runtime/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// kForce equals its own short letter, while the codes from 300 on are beyond any character. So -n
// comes back from getopt_long as 'n', matches no code, and is found by its letter to give 302.
enum { kForce = 'f', kVersion = 300, kVerbose, kNumber };

const OptionRow kRows[] = {
    {"force", 'f', kForce, false, nullptr, "overwrite"},
    {"version", 0, kVersion, false, nullptr, "print the version"},
    {"verbose", 0, kVerbose, false, nullptr, "say more"},
    {"number", 'n', kNumber, true, "N", "take N"},
};

// Each item as "code:value", names as "name:...", unknown options as "?:...",
// ambiguous ones as "ambiguous:...".
std::vector<std::string> readAll(std::vector<std::string> args, const OptionRow* rows = kRows,
                                 int rowCount = 4) {
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  // The pointers go into the strings of args, so the program name has to be inserted before this
  // loop: a later insertion could move them.
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  OptionReader r;
  optionsStart(&r, (int)args.size(), argv.data(), rows, rowCount);
  std::vector<std::string> items;
  for (;;) {
    const char* value;
    int code = optionsNext(&r, &value);
    if (code == kOptionsEnd) break;
    std::string what = code == kOptionName      ? "name"
                       : code == kOptionUnknown   ? "?"
                       : code == kOptionAmbiguous ? "ambiguous"
                                                : std::to_string(code);
    // Copied into a string, because the value may point into args or the reader, which both end
    // with this call.
    items.push_back(what + ":" + (value ? value : ""));
    if (code == kOptionUnknown || code == kOptionAmbiguous) break;  // the programs stop there
  }
  return items;
}

TEST(Options, AnywhereOnTheLineWhateverPosixlyCorrectSays) {
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> items;
  };
  const std::string f = std::to_string(kForce), n = std::to_string(kNumber);
  // An unknown letter is reported alone, so "-f-" gives "--": a dash and then the letter '-'. An
  // unknown long name, or a wrong or lacking value, gives the whole argument.
  const Row rows[] = {
      {{"a", "-f", "b"}, {"name:a", f + ":", "name:b"}},
      {{"a", "b", "--force"}, {"name:a", "name:b", f + ":"}},
      {{"--fo", "x"}, {f + ":", "name:x"}},  // a unique abbreviation
      {{"-", "x"}, {"name:-", "name:x"}},
      {{"--", "-odd", "--force"}, {"name:-odd", "name:--force"}},
      {{"a", "--", "-f", "--"}, {"name:a", "name:-f", "name:--"}},
      {{"--number=12", "-n", "3", "-n4"}, {n + ":12", n + ":3", n + ":4"}},
      {{"-x", "a"}, {"?:-x"}},
      {{"a", "-fx"}, {"name:a", f + ":", "?:-x"}},
      {{"-xf"}, {"?:-x"}},
      {{"--bogus=1"}, {"?:--bogus=1"}},
      {{"--force=yes"}, {"?:--force=yes"}},
      {{"--ver"}, {"ambiguous:--ver"}},  // version or verbose
      {{"a", "--ve=1"}, {"name:a", "ambiguous:--ve=1"}},
      {{"--verb", "--vers"}, {std::to_string(kVerbose) + ":", std::to_string(kVersion) + ":"}},
      {{"--=x"}, {"?:--=x"}},  // no name, though every row begins with it
      {{"x", "--number"}, {"name:x", "?:--number"}},
      {{"-f-"}, {f + ":", "?:--"}},
  };
  for (const char* posix : {"", "1"}) {
    // The variable counts by being set, even to nothing, so the empty case removes it.
    if (*posix)
      setenv("POSIXLY_CORRECT", posix, 1);
    else
      unsetenv("POSIXLY_CORRECT");
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::PrintToString(row.args) + (*posix ? " POSIXLY_CORRECT" : ""));
      EXPECT_EQ(readAll(row.args), row.items);
    }
  }
  unsetenv("POSIXLY_CORRECT");
}

// A long name that begins another is itself, never ambiguous; its
// abbreviation is.
TEST(Options, AnExactNameIsNotAmbiguous) {
  const OptionRow rows[] = {
      {"force", 'f', kForce, false, nullptr, "overwrite"},
      {"force-all", 0, kVersion, false, nullptr, "overwrite all"},
  };
  using Items = std::vector<std::string>;
  const Items both = {std::to_string(kForce) + ":", std::to_string(kVersion) + ":"};
  // "--force-" has gone past "force" and begins only "force-all", so it is a unique abbreviation.
  EXPECT_EQ(readAll({"--force", "--force-"}, rows, 2), both);
  EXPECT_EQ(readAll({"--force=1"}, rows, 2), Items{"?:--force=1"});
  EXPECT_EQ(readAll({"--forc"}, rows, 2), Items{"ambiguous:--forc"});
}

// optionsAmbiguity takes a plain function pointer with no context, so the parts are gathered in a
// global.
std::string said;
void sayInto(const char* text) { said += text; }

// The candidates in the order of the rows, which is that of the help.
TEST(Options, AmbiguityLineNamesTheCandidatesInTheOrderOfTheRows) {
  for (const char* written : {"--ver", "--v=1"}) {
    said.clear();
    optionsAmbiguity("prog", kRows, 4, written, sayInto);
    EXPECT_EQ(said,
              "prog: option '" + std::string(written) + "' is ambiguous: --version --verbose\n");
  }
}

// The names are padded to 21 characters between two leading spaces and one more, so each text
// starts after 24; a row without a letter has four spaces in place of "-f, ".
TEST(Options, HelpLinesKeepTheirTextsInOneColumn) {
  char line[160];
  optionsHelpLine(&kRows[0], line, sizeof line);
  EXPECT_STREQ(line, "  -f, --force           overwrite\n");
  optionsHelpLine(&kRows[1], line, sizeof line);
  EXPECT_STREQ(line, "      --version         print the version\n");
  optionsHelpLine(&kRows[3], line, sizeof line);
  EXPECT_STREQ(line, "  -n, --number=N        take N\n");
}

}  // namespace
