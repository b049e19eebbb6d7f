// The start of every pendrel run: profile, banner, command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/prf_builder.h"

namespace {

// The text has bare newlines. Console expectations pass it through crlf, while --help is compared
// with it as it stands, because that output ends its lines in LF alone.
const char* const kUsage = kPendrelUsage;

std::string banner(const std::string& model) { return pendrelBanner(model); }

// Options that give pendrel that PATH.
RunOptions withPath(const std::string& path) {
  RunOptions opt;
  opt.env = {{"PATH", path}};
  return opt;
}

// A wrong command line is a failure, so that a script's typo shows; --help
// is the one way to the usage with status 0.
TEST(CommandLine, WrongCommandLinesGetTheUsageAndFail) {
  TempDir dir;
  // No words, three words, and two-word lines whose second word is empty or begins with no mode
  // letter ("x", "7", "show") all count as wrong. So does a lone name of 5000 characters, though
  // the 200-character stem in LongStemsWork is accepted.
  const std::vector<std::vector<std::string>> wrong = {
      {}, {"a", "b", "c"}, {"fonts", "x"}, {"fonts", ""}, {"fonts", "7"}, {"ljii", "show"},
      {std::string(5000, 's')}};
  for (const auto& args : wrong) {
    // The cut keeps the 5000-character name from flooding a failure message.
    SCOPED_TRACE(testing::PrintToString(args).substr(0, 40));
    RunResult r = runPendrel(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(noProfileHead() + kUsage));
    // The option goes in front of the same words, so the empty command line becomes just "-q" and
    // must still fail. Both the note on the missing profile and the banner disappear from the
    // expected text.
    std::vector<std::string> quiet = args;
    quiet.insert(quiet.begin(), "-q");
    r = runPendrel(dir, quiet);  // the banner is left out, the usage is not
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(kUsage));
  }
  RunResult help = runPendrel(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  // Only the front of the output is compared, since the option list follows the usage.
  // NamesAndOptionsEndToEnd checks that list in full.
  EXPECT_EQ(help.out.substr(0, std::strlen(kUsage)), kUsage);
}

// The rows mix case and length, "T" with "text" and "CHECK" with "c", to show that only the first
// letter counts and its case does not.
TEST(CommandLine, ModeWordsByFirstLetter) {
  TempDir dir;
  struct Case {
    const char* mode;
    const char* lines;
  };
  const Case cases[] = {
      {"T", "Converting the prf file: fonts.prf\n       to the text file: fonts.prt\n"},
      {"text", "Converting the prf file: fonts.prf\n       to the text file: fonts.prt\n"},
      {"print", "Converting the text file: fonts.prt\n         to the prf file: fonts.prf\n"},
      {"List",
       "Printing a summary to your printer.  Make sure the printer is online.\n"},
      {"CHECK", "Checking the text file: fonts.prt\n"},
      {"c", "Checking the text file: fonts.prt\n"},
  };
  // The directory holds no fonts files, so no conversion can succeed. Each run is judged by the
  // lines it prints before it looks for its input, and the status is left unchecked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RunResult r = runPendrel(dir, {"fonts", c.mode});
    std::string head = crlf(noProfileHead() + c.lines);
    EXPECT_EQ(r.out.substr(0, head.size()), head);
  }
}

// This must match the program's option list byte for byte, spacing included, because the --help
// rows compare the whole output with the usage followed by this text.
const char kHelp[] =
    "Options, anywhere on the line (\"--\" ends them):\n"
    "      --compare-widths  check the width tables against the system's fonts too\n"
    "      --count=N         the width table's entries: 128 or 256 (128 for 0U)\n"
    "      --family=FAMILY   check for hp or canon printers, whatever the profile says\n"
    "  -f, --force           overwrite an existing output file without asking\n"
    "      --help            print this text\n"
    "  -o, --output=FILE     write into FILE; list: FILE.pdf, FILE.png pages or the job\n"
    "      --paper=PAPER     the preview's paper: letter or a4 (the system's)\n"
    "  -q, --quiet           leave out the banner and the progress lines\n"
    "      --resolution=DPI  the PNG pages' dots per inch: 36 to 1200 (150)\n"
    "      --show-widths     mark where the width tables put each sample's characters\n"
    "      --size=POINTS     the width table's size in points\n"
    "      --symbol-set=ID   the width table's symbol set: 8U (the default), 0N, 10U or 0U\n"
    "      --version         print the version and the licence\n"
    "      --widths=FONT     print the width table of a font file or fontconfig pattern\n";
const char kVersion[] =
    "pendrel 2.0\n"
    "Free software under the MIT licence, with no warranty.\n";
// Both templates are filled in by progress(), not by printf. Each "%s" stands for the same stem,
// and the second line is indented to line up the two names.
const char kToPrf[] = "Converting the text file: %s.prt\n         to the prf file: %s.prf\n";
const char kToText[] = "Converting the prf file: %s.prf\n       to the text file: %s.prt\n";
const char kCut[] = "File extensions are supplied automatically\n";
// A marker that is not the content of a file in these tests. The rows hold it as a std::string, so
// the comparisons below look at the characters and not at the pointer.
constexpr const char* kAbsent = "\x01";

// The two progress lines of a conversion, for a stem.
std::string progress(const char* format, const std::string& stem) {
  std::string text = format;
  // Replaces one "%s" per round until none is left, so "demo" in kToPrf gives demo.prt and
  // demo.prf. The search starts again from the front each time, so a stem must not contain "%s"
  // itself, or the loop would not end.
  for (std::size_t at; (at = text.find("%s")) != std::string::npos;) text.replace(at, 2, stem);
  return text;
}

// Command lines end to end, in a directory that holds demo.prt, demo.prf
// (old bytes), text.prf, text.prt (old bytes), my.printers/demo.prt and
// sub/ (the working directory of the rows that say so): the status, the
// console, and the files each run leaves.
TEST(CommandLine, NamesAndOptionsEndToEnd) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::string console;  // after the head: the profile messages and the banner
    int status;
    // What must be true of these files after the run. Paths are relative to the temporary
    // directory, even for the row that runs in sub/.
    std::vector<std::pair<std::string, std::string>> files;  // kAbsent: no such file
    // The flags are set by position in the rows, so their order matters: a row that needs a later
    // one spells out those before it. A new flag belongs at the end, where existing rows keep its
    // default.
    bool inSub = false;
    bool posixlyCorrect = false;
    bool noHead = false;  // the run prints no banner
    bool plainLines = false;  // --help and --version end their lines in LF alone
  };
  // A std::string, so that the rows can join it to literals with +; two character pointers cannot
  // be added.
  const std::string usage = kUsage;
  // The bytes of an output file nobody has rewritten. Finding them after a run proves that it left
  // the file alone, and finding kDemoPrf or kDemoText proves that it wrote.
  const std::string old = "old";
  // Names are cut at the first dot after the last slash: "demo.v2.prt" becomes "demo",
  // "my.printers/demo" stays whole, and ".hidden" becomes the empty stem, so the run looks for
  // ".prt". The row with "--vers" also shows that a long option may be shortened while only one
  // name fits.
  const Row rows[] = {
      {"./ names the current directory", {"-f", "./demo"}, progress(kToPrf, "./demo"), 0,
       {{"demo.prf", kDemoPrf}}},
      {"../ names the parent", {"../demo", "--force"}, progress(kToPrf, "../demo"), 0,
       {{"demo.prf", kDemoPrf}}, true},
      {"a dot in a directory name is kept", {"my.printers/demo"},
       progress(kToPrf, "my.printers/demo"), 0,
       {{"my.printers/demo.prf", kDemoPrf}, {"my.prf", kAbsent}}},
      {"the extension is cut", {"-f", "demo.prt"}, kCut + progress(kToPrf, "demo"), 0,
       {{"demo.prf", kDemoPrf}}},
      {"at the first dot of the file name", {"demo.v2.prt", "-f"}, kCut + progress(kToPrf, "demo"),
       0, {{"demo.prf", kDemoPrf}, {"demo.v2.prf", kAbsent}}},
      {"a hidden name is the empty stem", {".hidden"},
       kCut + progress(kToPrf, "") +
           "Can't open file .prt (No such file or directory); try another name>\n"
                                     "End of input: no answer to read.\n",
       1, {{".prf", kAbsent}}},
      {"without -f the question comes", {"demo"},
       progress(kToPrf, "demo") + "demo.prf already exists. Do you want to overwrite it (y or n)>\n"
                                  "End of input: no answer to read.\n",
       1, {{"demo.prf", old}}},
      {"-f after the mode word", {"text", "t", "-f"}, progress(kToText, "text"), 0,
       {{"text.prt", kDemoText}}},
      {"options in any order under POSIXLY_CORRECT", {"demo", "-f"}, progress(kToPrf, "demo"), 0,
       {{"demo.prf", kDemoPrf}}, false, true},
      {"-- ends the options", {"-f", "--", "-odd"}, progress(kToPrf, "-odd"), 0,
       {{"-odd.prf", kDemoPrf}}},
      {"- alone is a name", {"-f", "-"}, progress(kToPrf, "-"), 0, {{"-.prf", kDemoPrf}}},
      {"three words", {"demo", "t", "x"}, usage, 1, {{"demo.prf", old}, {"demo.prt", kDemoTokens}}},
      {"--help", {"demo", "--help"}, usage + kHelp, 0, {{"demo.prf", old}}, false, false, true,
       true},
      {"--version", {"--vers"}, kVersion, 0, {{"demo.prf", old}}, false, false, true, true},
      {"an option of another program", {"demo", "-t"}, "pendrel: unknown option -t\n" + usage, 1,
       {{"demo.prf", old}, {"demo.prt", kDemoTokens}}, false, false, true},
      {"a long option unknown", {"--bogus=1", "demo"},
       "pendrel: unknown option --bogus=1\n" + usage, 1, {{"demo.prf", old}}, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh directory for each row, because a file left by an earlier one would bring up the
    // overwrite question or hide a missing output.
    TempDir dir;
    writeFile(dir.file("demo.prt"), kDemoTokens);
    // These two can be reached only if "-odd" after "--", and "-" alone, are taken as names and
    // not as options.
    writeFile(dir.file("-odd.prt"), kDemoTokens);
    writeFile(dir.file("-.prt"), kDemoTokens);
    // A decoy: a run that opened this file instead of demo.prt could not leave kDemoPrf in
    // demo.prf.
    writeFile(dir.file("demo.v2.prt"), "not read");
    writeFile(dir.file("demo.prf"), old);
    writeFile(dir.file("text.prf"), kDemoPrf);
    writeFile(dir.file("text.prt"), old);
    ASSERT_EQ(mkdir(dir.file("my.printers").c_str(), 0755), 0);
    writeFile(dir.file("my.printers/demo.prt"), kDemoTokens);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    RunOptions opt;
    opt.cwd = row.inSub ? dir.file("sub") : dir.path();
    // With nothing to read, a question ends the run with status 1 instead of waiting. The rows
    // without -f rely on this to show that the question was asked.
    opt.noInput = true;
    // The profile is also searched for along PATH, so one lying on the machine's own PATH could
    // change the head that these rows expect.
    opt.unsetEnv = {"PATH"};
    if (row.posixlyCorrect) opt.env = {{"POSIXLY_CORRECT", "1"}};
    RunResult r = runProgram(pendrelPath(), row.args, opt);
    EXPECT_EQ(r.status, row.status);
    std::string expected = (row.noHead ? "" : noProfileHead()) + row.console;
    EXPECT_EQ(r.out, row.plainLines ? expected : crlf(expected));
    for (const auto& f : row.files) {
      SCOPED_TRACE(f.first);
      // Works both ways: a file marked kAbsent must not exist, and one with expected bytes must.
      EXPECT_EQ(fileExists(dir.file(f.first)), f.second != kAbsent);
      if (f.second != kAbsent) {
        EXPECT_EQ(readFile(dir.file(f.first)), f.second);
      }
    }
  }
}

// --help, --version and an unknown option come before the profile: a
// broken one does not stop them, and no file is touched.
TEST(CommandLine, OptionsThatEndTheRunReadNoProfile) {
  TempDir dir;
  // Reading this profile would fail at the "x", where a number must stand, with status 1 and an
  // error on the console. Its port word "file" also brings the capture file into play.
  writeFile(dir.file("quiltype.pro"), "m laserjet file, a x");
  writeFile(dir.file("quilprn.cap"), "captured");
  // The last two rows put --help after a bad option: the first bad option decides, so the run
  // fails and prints the usage without the option list.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // --help and --version in plain lines, the rest as the console writes it
  } rows[] = {
      {{"--help"}, 0, std::string(kUsage) + kHelp},
      {{"--version", "demo"}, 0, kVersion},
      {{"-x", "--help"}, 1, crlf(std::string("pendrel: unknown option -x\n") + kUsage)},
      {{"demo", "--f", "--help"}, 1,
       crlf(std::string("pendrel: option '--f' is ambiguous: --family --force\n") + kUsage)},
  };
  for (const auto& row : rows) {
    // Comparing the listings shows a file that was created or removed. It cannot show one that was
    // emptied, so the capture file's bytes are checked as well.
    std::set<std::string> before = listing(dir.path());
    RunResult r = runPendrel(dir, row.args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(listing(dir.path()), before);
    EXPECT_EQ(readFile(dir.file("quilprn.cap")), "captured");
  }
}

// Each start of more than one long name, as --help lists them, is named
// with them in the order of --help; the long names are the words after
// "--" that begin the option lines below its heading.
TEST(CommandLine, AnAmbiguousOptionNamesItsCandidatesInTheOrderOfHelp) {
  TempDir dir;
  // The names come from the program's own output and not from kHelp, so a new option is covered
  // here without a change to this test.
  const std::string help = runPendrel(dir, {"--help"}).out;
  std::vector<std::string> names;
  // The search starts at the heading, which skips the usage above it and the "--" quoted in the
  // heading itself. Stepping by one moves past the newline just found. Without a heading the
  // position is npos, the loop does not run, and the size check below fails.
  for (std::size_t at = help.find("\nOptions");
       (at = help.find("\n  ", at)) != std::string::npos; at++) {
    std::size_t dashes = help.find("--", at);
    // The next "--" lies beyond the end of this line, so the line has no long name of its own. The
    // search for the end starts at at + 1 because at is itself a newline.
    if (dashes > help.find('\n', at + 1)) continue;
    // Ends the name at "=", a space or the newline: "--count=N" gives "--count", and "-f, --force"
    // gives "--force".
    names.push_back(help.substr(dashes, help.find_first_of("= \n", dashes) - dashes));
  }
  // Stops the test if the help has changed shape so much that the parsing above finds next to
  // nothing.
  ASSERT_GE(names.size(), 4u) << help;
  int ambiguous = 0;
  for (char first = 'a'; first <= 'z'; first++) {
    std::string line = std::string("pendrel: option '--") + first + "' is ambiguous:";
    int candidates = 0;
    // name[2] is the first letter after the dashes. With the options in kHelp, 's' collects
    // --show-widths, --size and --symbol-set in that order, and 'v' finds only --version.
    for (const std::string& name : names)
      if (name[2] == first) {
        line += " " + name;
        candidates++;
      }
    // A letter with one candidate is a valid short form and a letter with none is an unknown
    // option; neither gives the message tested here.
    if (candidates < 2) continue;
    ambiguous++;
    RunResult r = runPendrel(dir, {std::string("--") + first, "demo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(line + "\n" + kUsage));
  }
  // Without this the test would pass with nothing checked if no two names shared a first letter.
  EXPECT_GE(ambiguous, 1);
}

TEST(CommandLine, LongStemsWork) {
  TempDir dir;
  std::string stem(200, 's');
  RunResult r = runPendrel(dir, {stem, "t"});
  // No such file exists, so only the progress line is expected. It must carry all 200 characters
  // of the stem uncut.
  EXPECT_NE(r.out.find("Converting the prf file: " + stem + ".prf\r\n"), std::string::npos);
}

// -q leaves out the banner, the notes on the profile and the lines that
// say what the run is doing; whatever asks, warns or fails stays, as does
// the check's report.
TEST(CommandLine, QuietLeavesOutWhatOnlyTellsProgress) {
  // The text shows the escape as written, \q, and then the code of its letter, 71 hex. The compile
  // row expects the warning twice.
  const std::string escape = "warning: \\q (\\71 hex) appears in a string\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string console;
    int status;
    // Set for the row that lists. The unknown model would normally bring a note that LaserJet is
    // assumed, and -q must leave that out too.
    bool listing = false;  // with a profile of an unknown model and the capture file
  } rows[] = {
      {"a compile", {"-q", "demo.prt", "-f"}, "", "", 0},
      {"the text mode's question", {"--quiet", "demo", "t"}, "y",
       "demo.prt already exists. Do you want to overwrite it (y or n)>y\n", 0},
      {"the prompt for another name", {"-q", "missing"}, "demo.prt\r",
       "Can't open file missing.prt (No such file or directory); try another "
       "name>demo.prt\r\n", 0},
      {"Enter alone", {"-q", "missing"}, "\r",
       "Can't open file missing.prt (No such file or directory); try another name>\r\n"
       "No name given: nothing done.\n", 1},
      {"an error with its place", {"-q", "bad"}, "",
       "Expecting an integer\njust before: x\nbad.prt:1:6: error: Expecting an integer\n", 1},
      {"a warning", {"-q", "-f", "warn"}, "", escape + escape, 0},
      {"a check", {"-q", "demo", "check"}, "", "no problems found\n", 0},
      {"a check's findings", {"-q", "warn", "c"}, "",
       "warn.prt:1:28: warning: select string: \"\\q\" at offset 6 is not \\e, \\\\ or \\000 to "
       "\\255\n"
       "warn.prt:1:28: warning: select string: \"q\" at offset 5 is not a printer command\n"
       "0 errors, 2 warnings\n", 1},
      {"a listing into the capture file", {"-q", "demo", "list"}, "", "", 0, true},
      {"a wrong option", {"-q", "-x"}, "", std::string("pendrel: unknown option -x\n") + kUsage, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeFile(dir.file("demo.prt"), kDemoTokens);
    writeFile(dir.file("demo.prf"), kDemoPrf);
    // The "x" in column 6 stands where a number must be, which gives the place bad.prt:1:6.
    writeFile(dir.file("bad.prt"), "Demo x");
    // The select string opens in column 28, the place both findings name. Their offsets differ
    // because one counts the text as written, where \q starts at 6, and the other counts after \e
    // has become a single character, which puts the q at 5.
    writeFile(dir.file("warn.prt"), "Demo 1 Courier 50 0 0 30 0 \"\\e(s3T\\q\" \"\" 0");
    if (row.listing) writeFile(dir.file("quiltype.pro"), "m mystery file, a 1, b 2, c 3, d ;");
    RunResult r = runPendrel(dir, row.args, row.input);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, crlf(row.console));  // an echoed Enter stands as "\r" before its line end
    if (row.listing) {
      // The console is empty for this row, so the capture file is the proof that the listing was
      // made.
      EXPECT_NE(readFile(dir.file("quilprn.cap")).find("Courier"), std::string::npos);
    }
  }
}

// The README's loop over descriptions, as it stands there: quiet, it says
// nothing of the descriptions that compile, and stops at the first that
// fails with its error.
TEST(CommandLine, TheReadmeLoopIsQuiet) {
  std::string loop;
  const std::string readme = readFile(sourceDir() + "/README.md");
  // Takes the line without its newline and its four spaces of indent, five characters in all. If
  // several lines match, the last one wins; if none does, the loop stays empty and the next check
  // fails.
  for (std::size_t at = 0; (at = readme.find("\n    for d in ", at)) != std::string::npos; at++)
    loop = readme.substr(at + 5, readme.find('\n', at + 1) - at - 5);
  ASSERT_NE(loop.find(" -q "), std::string::npos) << loop;
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("printers").c_str(), 0755), 0);
  writeFile(dir.file("printers/a.prt"), kDemoTokens);
  writeFile(dir.file("printers/b.prt"), kDemoTokens);
  // An output that already exists, so the loop has to overwrite it without asking.
  writeFile(dir.file("printers/b.prf"), "old");
  // The directory of the program under test goes first in PATH, ahead of the system's, so the loop
  // does not pick up an installed copy.
  const std::string bin = pendrelPath().substr(0, pendrelPath().rfind('/'));
  RunOptions opt(dir.path(), "");
  opt.env = {{"PATH", bin + ":/usr/bin:/bin"}};
  RunResult r = runProgram("/bin/sh", {"-c", loop}, opt);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(readFile(dir.file("printers/a.prf")), kDemoPrf);
  EXPECT_EQ(readFile(dir.file("printers/b.prf")), kDemoPrf);
  writeFile(dir.file("printers/a.prt"), "Demo x");
  r = runProgram("/bin/sh", {"-c", loop}, opt);
  // The status shows that the loop stopped: had it gone on to b.prt, which still compiles, it
  // would have ended with 0.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf("Expecting an integer\njust before: x\n"
                        "printers/a.prt:1:6: error: Expecting an integer\n"));
}

struct ProfileCase {
  const char* profile;
  const char* bannerModel;  // the banner's parenthesised text
  const char* before;       // console text before the banner
};

TEST(Profile, ModelsAndPortWords) {
  // The model is matched whatever its case, the port only in lower case: "LASERJET LPT2" gives a
  // banner with no port, just as "usb" does. "parallel" stands for lpt1 and "serial" for com1. A
  // model must match as a whole word, so "laserjetii+8m" is unknown and falls back to LaserJet,
  // but a port after an unknown model still counts.
  const ProfileCase cases[] = {
      {"1: laserjetii lpt1, 2: 80, 3: 24, 4: 8, 5: 8 32 8; 6: c:\\fonts\\, 7: quiltype.prf, 8: "
       "quilwide.prf",
       "LaserJetII lpt1", ""},
      {"model laserjet lpt2, a 1, b 2, c 3, d 8 32 8 ; e x f y g z", "LaserJet lpt2", ""},
      {"m laserjet\r\n parallel\r\n,a 1,b 2,c 3,d 8,e,f,g", "LaserJet lpt1", ""},
      {"m canon lpt3, a 1, b 2, c 3, d 1 2 3 4, e x, f y, g z", "Canon lpt3", ""},
      {"m canon2 serial, a 1, b 2, c 3, d ;", "Canon2 com1", ""},
      {"m canon1 com2, a 1, b 2, c 3, d ;", "Canon com2", ""},
      {"m laserjet, a 1, b 2, c 3, d ;", "LaserJet", ""},
      {"m LASERJET LPT2, a 1, b 2, c 3, d ;", "LaserJet", ""},
      {"m laserjet usb, a 1, b 2, c 3, d ;", "LaserJet", ""},
      {"m 0288 com1, a 1, b 2, c 3, d ;", "Custom com1", ""},
      {"\"quoted label\" laserjet+ lpt1, a 1, b 2, c 3, d ;", "LaserJet+ lpt1", ""},
      {"m laserjetii+8m, a 1, b 2, c 3, d ;", "LaserJet",
       "Unknown printer type in the file quiltype.pro.  Assuming LaserJet.\n"},
      {"m laserjetiilaserjetiilaserjetii lpt1, a 1, b 2, c 3, d ;", "LaserJet lpt1",
       "Unknown printer type in the file quiltype.pro.  Assuming LaserJet.\n"},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.profile);
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), c.profile);
    // With no arguments a run prints its profile messages, the banner and the usage and then
    // fails, which shows how the profile was read without any input file.
    RunResult r = runPendrel(dir, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(std::string(c.before) + banner(c.bannerModel) + kUsage));
  }
}

// The capture file belongs to the listing: it is created (or emptied) when
// the list mode begins, and every other run leaves it as it is.
TEST(Profile, OnlyTheListingTouchesTheCaptureFile) {
  // The listing row names a file that does not exist: the capture file is emptied before the input
  // is needed, so even a listing that fails loses the last summary.
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool listing;
  } rows[] = {
      {"the usage", {"a", "b", "c"}, false},
      {"no arguments", {}, false},
      {"a compile", {"demo"}, false},
      {"a compile that fails", {"bad"}, false},
      {"the text mode", {"demo", "t"}, false},
      {"the listing", {"missing", "list"}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), "m laserjet file, a 1, b 2, c 3, d ;");
    writeFile(dir.file("quilprn.cap"), "the last summary");
    writeFile(dir.file("demo.prt"), "D 0");
    writeFile(dir.file("bad.prt"), "D x");
    runPendrel(dir, row.args);
    // Compares two truth values: the old text must survive in every row but the listing, and must
    // be gone there.
    EXPECT_EQ(readFile(dir.file("quilprn.cap")) == "the last summary", !row.listing);
  }
  // Without one, only the listing makes it.
  TempDir dir;
  writeFile(dir.file("quiltype.pro"), "m laserjet file, a 1, b 2, c 3, d ;");
  writeFile(dir.file("demo.prt"), "D 0");
  runPendrel(dir, {"demo"});
  // Has to be checked before the next run, which creates the file.
  EXPECT_FALSE(fileExists(dir.file("quilprn.cap")));
  runPendrel(dir, {"demo", "list"});
  EXPECT_TRUE(fileExists(dir.file("quilprn.cap")));
}

TEST(Profile, CaptureFileThatCannotBeCreated) {
  TempDir dir;
  writeFile(dir.file("quiltype.pro"), "m laserjet file, a 1, b 2, c 3, d ;");
  // A directory of that name makes the creation fail for every user, while missing write
  // permission would not stop root.
  ASSERT_EQ(mkdir(dir.file("quilprn.cap").c_str(), 0755), 0);
  RunResult r = runPendrel(dir, {"demo", "list"});
  // demo.prt does not exist either, yet only the capture file is reported, so it is opened before
  // the input. The banner has already been printed by then.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            crlf(banner("LaserJet file") +
                 "Can't create the capture file 'quilprn.cap' (Is a directory).\n"));
}

TEST(Profile, FoundAlongPathAfterTheCurrentDirectory) {
  TempDir dir, a, b;
  writeFile(b.file("quiltype.pro"), "m canon lpt2, a 1, b 2, c 3, d ;");
  // The first directory has no profile and the "::" leaves an empty entry; the search must get
  // past both to reach the last one.
  RunResult r = runPendrel(dir, {}, std::nullopt, withPath(a.path() + "::" + b.path()));
  EXPECT_EQ(r.out, crlf(banner("Canon lpt2") + kUsage));
  // One in the current directory wins.
  writeFile(dir.file("quiltype.pro"), "m laserjet com1, a 1, b 2, c 3, d ;");
  r = runPendrel(dir, {}, std::nullopt, withPath(a.path() + "::" + b.path()));
  EXPECT_EQ(r.out, crlf(banner("LaserJet com1") + kUsage));
}

// Each report ends with the place of the token that failed, on a line of
// its own: a typo, a number list too long, a quote that never closes.
TEST(Profile, ErrorsShowTheirContextAndPlace) {
  struct Case {
    std::string profile;
    std::string console;
  };
  // Longer than the 100 characters that "just before" shows, so the first case also tests that
  // cut.
  std::string tail(120, 't');
  const Case cases[] = {
      {"m laserjet, a 1, b 2, c 3, d 1 2 3 4 5;" + tail,
       "Profile backspace string too long\njust before: " + tail.substr(0, 100) +
           "\nquiltype.pro:1:38: error: Profile backspace string too long\n"},
      {"m laserjet, a x1, b 2, c 3, d ;",
       "Expecting an integer\njust before: x1, b 2, c 3, d ;\n"
       "quiltype.pro:1:15: error: Expecting an integer\n"},
      {"m laserjet,\r\n a 1,\r\n b 2,\r\n c ",
       "Expecting an integer\njust before: \nquiltype.pro:4:4: error: Expecting an integer\n"},
      {"m laserjet, a 1, b 2, c 3, d 8 32\n",
       "Expecting an integer\njust before: \nquiltype.pro:2:1: error: Expecting an integer\n"},
      {"m laserjet, a 123456789012345678901, b",
       "Number is too long\njust before: , b\nquiltype.pro:1:15: error: Number is too long\n"},
      {"m laserjet, a 1, b 2, c 3, d ;\n e \"c:\\fonts\n f x, g y",
       "Unexpected end-of-file\nquiltype.pro:2:4: error: Unexpected end-of-file\n"},
      // The comma belongs to the port word only at its end: "lpt2,a" is one
      // word, and the label "1" leaves "b" where a number must be.
      {"m laserjet lpt2,a 1, b 2, c 3, d ;",
       "Expecting an integer\njust before:  2, c 3, d ;\n"
       "quiltype.pro:1:22: error: Expecting an integer\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), c.profile);
    RunResult r = runPendrel(dir, {});
    EXPECT_EQ(r.status, 1);
    // Neither banner nor usage is expected: an error in the profile ends the run before both.
    EXPECT_EQ(r.out, crlf(c.console));
  }
}

TEST(Profile, ThePlaceNamesTheProfileAsFound) {
  TempDir dir, elsewhere;
  writeFile(elsewhere.file("quiltype.pro"), "m laserjet, a x");
  RunResult r = runPendrel(dir, {}, std::nullopt, withPath(elsewhere.path()));
  EXPECT_EQ(r.status, 1);
  // A profile found along PATH is named with its directory, while one in the current directory is
  // named quiltype.pro alone.
  EXPECT_EQ(r.out, crlf("Expecting an integer\njust before: x\n" + elsewhere.path() +
                        "/quiltype.pro:1:15: error: Expecting an integer\n"));
}

TEST(Profile, ADirectoryNamedLikeTheProfileIsNoProfile) {
  TempDir dir;
  // On Linux a directory can be opened for reading and only the read fails, so a successful open
  // does not prove that there is a profile. The run must look just as it does without one.
  ASSERT_EQ(mkdir(dir.file("quiltype.pro").c_str(), 0755), 0);
  RunResult r = runPendrel(dir, {});
  EXPECT_EQ(r.out, crlf(noProfileHead() + kUsage));
}

}  // namespace
