// tavlet end to end: a row per PRD fixture and typed input, each checking the
// transcript, the exit status and the file's bytes afterwards. The fixtures
// are built here from the header layout.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/prd_image.h"
#include "tests/support/strace.h"

namespace {

// Expected results are built from the same images that serve as input: small helpers patch a
// worked image and put the dialogue text together, cases() pairs the two, and the Table test runs
// each row in a directory of its own. The other tests set up what a row cannot hold, such as
// closed input, permissions, directories and links, and, under strace, failed calls and signals.
// Images are copied before they are changed, so one fixture does not alter another. A test must
// ask stracePath() before it calls traced(), and skips all or part of its work when the answer is
// empty.
RunResult runTavlet(const TempDir& dir, const std::string& input,
                    const std::vector<std::string>& args = {}) {
  RunOptions opt;
  // The run starts inside the scratch directory, so names can be given relative to it and the
  // expected messages need no temporary path.
  opt.cwd = dir.path();
  opt.input = input;
  return runProgram(tavletPath(), args, opt);
}

using Prd = PrdImage;

// The unmodified image, with its block at 0x550, its text at 0x578 and the text's 0x00 at 0x57B.
// Made anew at each call, so callers may patch the result freely.
Prd worked(unsigned swapOffset = 0) { return workedPrd(swapOffset); }

// The worked example with an empty block text whose 0x00 lies at end.
Prd zeroAt(unsigned end) {
  // The block is placed four bytes before the text. With end = 0x570 the table entry holds 0x16C,
  // the block lies at 0x400 + 0x16C = 0x56C, and its record count at 0x56E is 0, so no records
  // come between the count and the text at 0x570.
  Prd p = worked();
  p.word(0x10A, end - 4 - 0x400).word(end - 2, 0).text(end, "");
  return p;
}

const std::string kBanner = "Tavlet: Make a .prd file (un)swappable, version 1.1\n";
// Must stay above kAnswered, which is built from it: these strings are initialised in the order
// they are defined, and one that is read earlier is not yet constructed.
const std::string kPrompt = "PRD file name>";
// The prompt once a name has been read from a pipe: the line feed keeps the
// next line off it.
const std::string kAnswered = kPrompt + "\n";
// Expected in three rows: alone for two names and after the message for an unknown option, both
// with status 1, and with the option list added for --help, with status 0.
const std::string kUsage =
    "Usage: tavlet\n"
    "                 to make a PRD file swappable or not swappable,\n"
    "                 asking for its name\n"
    "or:    tavlet prdfile\n"
    "                 to do the same for prdfile (its whole name)\n";
const std::string kNoName = "No name given: nothing done.\n";
const std::string kAskOn = "Would you like to make it swappable (y or n)>";
const std::string kAskOff = "Would you like to make it NOT swappable (y or n)>";

// The name appears just as it was given, so a run started with "./fonts.prd" must show the "./"
// too.
std::string state(const std::string& name, bool swappable) {
  return name + (swappable ? " is currently: swappable\n" : " is currently: not swappable\n");
}

// Banner, prompt and state line for fonts.prd, then the question.
std::string opened(bool swappable, const std::string& name = "fonts.prd") {
  // The question offers the opposite of the current state. It ends without a line feed, since the
  // key's echo follows on the same line. Rows where another message comes first cut the banner off
  // with substr(kBanner.size()), because the banner is printed once per run.
  return kBanner + kAnswered + state(name, swappable) + (swappable ? kAskOff : kAskOn);
}

// Takes the image by value: the patch goes into a copy, so the caller's fixture can still serve as
// the input of the same row.
std::string withSwap(Prd p, unsigned value) { return p.swap(value).bytes; }

// Compared with std::string fields by content, not by address, so an image consisting of this
// single byte could not be used as a fixture.
const char* kNoFile = "\x01";  // no file of that name exists before the run

// One run and what it must leave behind. The rows fill the fields by position, so a field added in
// the middle would shift the values of each row.
struct Case {
  const char* what;
  std::string before;  // fonts.prd, or kNoFile
  std::string input;
  std::string out;
  int status;
  std::string after;  // the bytes of fonts.prd afterwards
  // Last and with a default, so that rows which give no command line can leave it out.
  std::vector<std::string> args = {};
};

// The fixtures follow one chain of positions. The table entry lies at 0xFE + 4 * blockCount, the
// block at FCDB + entry modulo 65536, the record count 2 bytes into the block, and the text 4
// bytes plus 18 per record into it. The new swap word is the position after the text's 0x00,
// rounded up to a multiple of 16. For the worked image: entry at 0x10A, block at 0x400 + 0x150 =
// 0x550, 2 records, text at 0x578, 0x00 at 0x57B, swap word 0x580.
std::vector<Case> cases() {
  // This error alone ends with status 255; the other errors in the table end with 1.
  const std::string fcdbError =
      "Error in the .prd file: FCDB (408 hex) is not an even multiple of 16\n";
  Prd fcdb408 = worked();
  // 0x408 is 64 * 16 + 8, so it leaves a remainder. The same image also serves the rows showing
  // that the check is made only after y, and only when the file is to become swappable.
  fcdb408.word(0xD0, 0x408);
  Prd fcdb1A8 = worked();
  // Also not a multiple of 16, and its A shows that the message prints hex digits in upper case.
  fcdb1A8.word(0xD0, 0x1A8);
  Prd oneBlock = worked();
  // With one block the entry is at 0xFE + 4 = 0x102. The entry at 0x10A gets another value, so a
  // program that still read it would look for the block at 0x600 instead of 0x550.
  oneBlock.word(0xC0, 1).word(0x102, 0x150).word(0x10A, 0x0200);
  Prd emptyText = worked();
  // The 0x00 is the text's first byte: 0x578 + 1 rounds up to 0x580, the same result as for the
  // longer text.
  emptyText.text(0x578, "");
  Prd wrapped = worked();
  // The sum is 0x10550; its low 16 bits give the worked block's own position, so the result is
  // again 0x580.
  wrapped.word(0xD0, 0xFC00).word(0x10A, 0x950);  // 0xFC00 + 0x950 = 0x550
  Prd tableFar = worked();
  // 0xFE + 4 * 0x2000 = 0x80FE. The limit is reported here rather than the end of the file, which
  // shows that it is checked first.
  tableFar.word(0xC0, 0x2000);  // entry at 0x80FE
  Prd blockPastEnd = worked();
  blockPastEnd.word(0x10A, 0x1000);  // recordCount at 0x1402
  Prd noZero = worked();
  // Overwrites the terminator of the worked text, so the search from 0x578 meets the end of the
  // file.
  noZero.bytes[0x57B] = 'D';
  Prd textStartFar = worked();
  textStartFar.word(0x552, 0x700);  // 0x554 + 18 * 0x700 = 0x8354
  Prd textPastEnd = worked();
  textPastEnd.word(0x552, 0x10);  // the text would start at 0x674
  Prd big(0x8010);
  // Puts the block at 0 + 0x7000 and, with no records, its text at 0x7004. The file is longer than
  // 0x8000 bytes, so a search for the 0x00 meets the 0x7FFF limit before the end of the file.
  big.swap(0).word(0xC0, 1).word(0xD0, 0).word(0x102, 0x7000).word(0x7002, 0);
  Prd bigRoundsOut = big;
  // The 0x00 is at the last position allowed, but the byte after it is 0x8000, already a multiple
  // of 16 and over the limit for a swap word.
  bigRoundsOut.text(0x7FFF, "");
  Prd bigFits = big;
  // The largest result that passes: 0x7FEF + 1 = 0x7FF0 needs no rounding.
  bigFits.text(0x7FEF, "");
  // Too short to hold the swap word at 0xDA, so the run fails before it can show a state or ask.
  Prd shortFile(0x10);
  Prd cutHeader(0xDC);
  // 0xDC bytes just hold the swap word at 0xDA, so the state and the question appear; the error
  // comes after y, when the entry at 0xFE + 12 = 0x10A is looked up.
  cutHeader.swap(0).word(0xC0, 3).word(0xD0, 0x400);
  std::string longName(120, 'L');
  std::string name99 = std::string(95, 'M') + ".prd";

  // Input after a name is taken key by key, so a y needs no Enter and a line feed there counts as
  // a wrong key. That is why the CR LF rows matter: if the LF stayed behind after the CR, the
  // question would be asked twice.
  return {
      {"worked example, y", worked().bytes, "fonts.prd\ny", opened(false) + "y\n", 0,
       withSwap(worked(), 0x580)},
      {"swappable 0x0580 made not swappable", worked(0x580).bytes, "fonts.prd\ny",
       opened(true) + "y\n", 0, worked(0).bytes},
      {"swappable 0x0001, FCDB not checked on that path", withSwap(fcdb408, 1), "fonts.prd\ny",
       opened(true) + "y\n", 0, withSwap(fcdb408, 0)},
      {"n on a not swappable file", worked().bytes, "fonts.prd\nn",
       opened(false) + "n\nno changes made\n", 0, worked().bytes},
      {"n on a swappable file", worked(0x580).bytes, "fonts.prd\nn",
       opened(true) + "n\nno changes made\n", 0, worked(0x580).bytes},
      {"wrong keys, upper case included", worked().bytes, "fonts.prd\nYNx y",
       opened(false) + "Y\n" + kAskOn + "N\n" + kAskOn + "x\n" + kAskOn + " \n" + kAskOn + "y\n",
       0, withSwap(worked(), 0x580)},
      {"wrong keys then n", worked(0x580).bytes, "fonts.prd\nN\nn",
       opened(true) + "N\n" + kAskOff + "\n\n" + kAskOff + "n\nno changes made\n", 0,
       worked(0x580).bytes},
      {"FCDB 0x408", fcdb408.bytes, "fonts.prd\ny", opened(false) + "y\n" + fcdbError, 255,
       fcdb408.bytes},
      {"FCDB 0x1A8 in upper case", fcdb1A8.bytes, "fonts.prd\ny",
       opened(false) + "y\nError in the .prd file: FCDB (1A8 hex) is not an even multiple of 16\n",
       255, fcdb1A8.bytes},
      {"FCDB 0x408 and n", fcdb408.bytes, "fonts.prd\nn",
       opened(false) + "n\nno changes made\n", 0, fcdb408.bytes},
      {"0x00 at 0x570 gives 0x580", zeroAt(0x570).bytes, "fonts.prd\ny", opened(false) + "y\n",
       0, withSwap(zeroAt(0x570), 0x580)},
      {"0x00 at 0x56F gives 0x570", zeroAt(0x56F).bytes, "fonts.prd\ny", opened(false) + "y\n",
       0, withSwap(zeroAt(0x56F), 0x570)},
      {"empty text at 0x578", emptyText.bytes, "fonts.prd\ny", opened(false) + "y\n", 0,
       withSwap(emptyText, 0x580)},
      {"blockCount 1 reads 0x102", oneBlock.bytes, "fonts.prd\ny", opened(false) + "y\n", 0,
       withSwap(oneBlock, 0x580)},
      {"positions wrap modulo 65536", wrapped.bytes, "fonts.prd\ny", opened(false) + "y\n", 0,
       withSwap(wrapped, 0x580)},
      {"0x00 at 0x7FEF gives 0x7FF0", bigFits.bytes, "fonts.prd\ny", opened(false) + "y\n", 0,
       withSwap(bigFits, 0x7FF0)},
      {"a missing file, then a good one", worked().bytes, "nope.prd\nfonts.prd\ny",
       kBanner + kAnswered + "Can't open nope.prd (No such file or directory)\n" +
           opened(false).substr(kBanner.size()) + "y\n",
       0, withSwap(worked(), 0x580)},
      {"a name that is not .prd, then a good one", worked().bytes, "fonts.prd.bak\nfonts.prd\ny",
       kBanner + kAnswered + "fonts.prd.bak is not a .prd file\n" +
           opened(false).substr(kBanner.size()) + "y\n",
       0, withSwap(worked(), 0x580)},
      {"Enter alone", worked().bytes, "\nfonts.prd\ny", kBanner + kAnswered + kNoName, 1,
       worked().bytes},
      {"CR LF alone after a missing name", worked().bytes, "nope.prd\r\n\r\nfonts.prd\r\ny",
       kBanner + kAnswered + "Can't open nope.prd (No such file or directory)\n" + kAnswered +
           kNoName,
       1, worked().bytes},
      {"a name of 120 characters, then a good one", worked().bytes,
       longName + "\r\nfonts.prd\r\ny",
       kBanner + kAnswered + "Can't open " + longName + " (File name too long)\n" +
           opened(false).substr(kBanner.size()) + "y\n",
       0, withSwap(worked(), 0x580)},
      {"a missing name of 99 characters", worked().bytes, name99 + "\nfonts.prd\nn",
       kBanner + kAnswered + "Can't open " + name99 + " (No such file or directory)\n" +
           opened(false).substr(kBanner.size()) + "n\nno changes made\n",
       0, worked().bytes},
      {"name ended by CR LF", worked().bytes, "fonts.prd\r\ny", opened(false) + "y\n", 0,
       withSwap(worked(), 0x580)},
      {"name ended by CR alone (terminal Enter)", worked().bytes, "fonts.prd\ry",
       opened(false) + "y\n", 0, withSwap(worked(), 0x580)},
      {"name as typed, with ./", worked().bytes, "./fonts.prd\ny",
       kBanner + kAnswered + state("./fonts.prd", false) + kAskOn + "y\n", 0,
       withSwap(worked(), 0x580)},
      {"a name on the command line", worked().bytes, "y",
       kBanner + state("fonts.prd", false) + kAskOn + "y\n", 0, withSwap(worked(), 0x580),
       {"fonts.prd"}},
      {"a name on the command line that does not open", worked().bytes, "fonts.prd\nn",
       kBanner + "Can't open nope.prd (No such file or directory)\n" +
           opened(false).substr(kBanner.size()) + "n\nno changes made\n",
       0, worked().bytes, {"nope.prd"}},
      {"a name on the command line of 120 characters", worked().bytes, "fonts.prd\nn",
       kBanner + "Can't open " + longName + " (File name too long)\n" +
           opened(false).substr(kBanner.size()) + "n\nno changes made\n",
       0, worked().bytes, {longName}},
      {"a name that looks like an option, after --", worked().bytes, "fonts.prd\nn",
       kBanner + "-n is not a .prd file\n" + opened(false).substr(kBanner.size()) +
           "n\nno changes made\n",
       0, worked().bytes, {"--", "-n"}},
      {"an empty name on the command line is no answer", worked().bytes, "fonts.prd\nn",
       kBanner + " is not a .prd file\n" + opened(false).substr(kBanner.size()) +
           "n\nno changes made\n",
       0, worked().bytes, {""}},
      {"Enter alone after a name on the command line", worked().bytes, "\n",
       kBanner + "Can't open nope.prd (No such file or directory)\n" + kAnswered + kNoName, 1,
       worked().bytes, {"nope.prd"}},
      {"two names", worked().bytes, "fonts.prd\ny", kUsage, 1, worked().bytes,
       {"fonts.prd", "y"}},
      {"--help", worked().bytes, "fonts.prd\ny",
       kUsage +
           "Options, anywhere on the line (\"--\" ends them):\n"
           "      --help            print this text\n"
           "      --version         print the version and the licence\n",
       0, worked().bytes, {"fonts.prd", "--help"}},
      {"--version", worked().bytes, "fonts.prd\ny",
       "tavlet 1.1\nFree software under the MIT licence, with no warranty.\n", 0,
       worked().bytes, {"--vers"}},
      {"an unknown option", worked().bytes, "fonts.prd\ny",
       "tavlet: unknown option -y\n" + kUsage, 1, worked().bytes, {"fonts.prd", "-y"}},
      {"end of input at the prompt", worked().bytes, "",
       kBanner + kPrompt + "\nEnd of input: no file name read\n", 1, worked().bytes},
      {"end of input after a missing name", kNoFile, "nope.prd\n",
       kBanner + kAnswered + "Can't open nope.prd (No such file or directory)\n" + kPrompt +
           "\nEnd of input: no file name read\n",
       1, kNoFile},
      {"end of input at the question", worked().bytes, "fonts.prd\n",
       opened(false) + "\nEnd of input: no changes made\n", 1, worked().bytes},
      {"end of input after a wrong key", worked(0x580).bytes, "fonts.prd\r\nY",
       opened(true) + "Y\n" + kAskOff + "\nEnd of input: no changes made\n", 1,
       worked(0x580).bytes},
      {"a file of 16 bytes", shortFile.bytes, "fonts.prd\ny",
       kBanner + kAnswered + "Error in the .prd file: the file ends before the word at DA hex\n", 1,
       shortFile.bytes},
      {"header ends at 0xDC", cutHeader.bytes, "fonts.prd\ny",
       opened(false) + "y\nError in the .prd file: the file ends before the word at 10A hex\n",
       1, cutHeader.bytes},
      {"table entry at 0x80FE", tableFar.bytes, "fonts.prd\ny",
       opened(false) + "y\nError in the .prd file: the computed position 80FE hex is 8000 hex or "
                       "more\n",
       1, tableFar.bytes},
      {"block past the end of the file", blockPastEnd.bytes, "fonts.prd\ny",
       opened(false) + "y\nError in the .prd file: the file ends before the word at 1402 hex\n",
       1, blockPastEnd.bytes},
      {"text start at 0x8354", textStartFar.bytes, "fonts.prd\ny",
       opened(false) + "y\nError in the .prd file: the computed position 8354 hex is 8000 hex or "
                       "more\n",
       1, textStartFar.bytes},
      {"text start past the end of the file", textPastEnd.bytes, "fonts.prd\ny",
       opened(false) +
           "y\nError in the .prd file: the block text at 674 hex lies past the end of the file\n",
       1, textPastEnd.bytes},
      {"no 0x00 before the end", noZero.bytes, "fonts.prd\ny",
       opened(false) + "y\nError in the .prd file: the block text at 578 hex has no 0x00 before "
                       "the end of the file\n",
       1, noZero.bytes},
      {"text runs past 0x7FFF", big.bytes, "fonts.prd\ny",
       opened(false) + "y\nError in the .prd file: the block text at 7004 hex runs past 7FFF "
                       "hex\n",
       1, big.bytes},
      {"0x00 at 0x7FFF would give 0x8000", bigRoundsOut.bytes, "fonts.prd\ny",
       opened(false) + "y\nError in the .prd file: the computed position 8000 hex is 8000 hex or "
                       "more\n",
       1, bigRoundsOut.bytes},
  };
}

TEST(Tavlet, Table) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // For kNoFile nothing is written, and the check below then makes sure that the run did not
    // create the file.
    if (c.before != kNoFile) writeFile(dir.file("fonts.prd"), c.before);
    RunResult r = runTavlet(dir, c.input, c.args);
    // EXPECT rather than ASSERT, so a wrong transcript does not hide a wrong status or damaged
    // bytes, and the later rows still run.
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    if (c.after == kNoFile) {
      EXPECT_FALSE(fileExists(dir.file("fonts.prd")));
    } else {
      EXPECT_EQ(readFile(dir.file("fonts.prd")), c.after);
    }
  }
}

TEST(Tavlet, ClosedInput) {
  TempDir dir;
  RunOptions opt;
  opt.cwd = dir.path();
  opt.noInput = true;
  RunResult r = runProgram(tavletPath(), {}, opt);
  // The same transcript and status as the row where the input is open but empty.
  EXPECT_EQ(r.out, kBanner + kPrompt + "\nEnd of input: no file name read\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Tavlet, ReadOnlyFileIsNotOpened) {
  // Root passes the permission check, so the refusal this test waits for would not come.
  if (geteuid() == 0) GTEST_SKIP() << "root opens read-only files for writing";
  TempDir dir;
  writeFile(dir.file("ro.prd"), worked().bytes);
  // A second, usable name lets the run go on past the refusal and end with status 0 by the answer
  // n.
  writeFile(dir.file("fonts.prd"), worked().bytes);
  chmod(dir.file("ro.prd").c_str(), 0444);
  RunResult r = runTavlet(dir, "ro.prd\nfonts.prd\nn");
  EXPECT_EQ(r.out, kBanner + kAnswered + "Can't open ro.prd (Permission denied)\n" +
                       opened(false).substr(kBanner.size()) + "n\nno changes made\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir.file("ro.prd")), worked().bytes);
}

// tavlet under strace with options before the program's own arguments.
// LeakSanitizer cannot work under a tracer; nothing else minds.
RunResult traced(const TempDir& dir, const std::vector<std::string>& straceOptions,
                 const std::string& input, const std::vector<std::string>& args = {}) {
  RunOptions opt(dir.path(), input);
  // The setting reaches tavlet because strace hands its environment on to the program it starts.
  opt.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
  // strace ends the way its program does, with the same exit status or by the same signal, so the
  // result can be checked as if tavlet had been run directly.
  return runProgram(stracePath(), straceArgs(straceOptions, tavletPath(), args), opt);
}

// A copy of a program under its own name, a PRD file under another
// extension, a directory, a name under a file, a missing file: each name
// is refused with its message and the prompt, typed or given, and none is
// opened.
TEST(Tavlet, RefusesWhatIsNoPrdFile) {
  TempDir dir;
  const std::string program = readFile("/bin/true");
  writeFile(dir.file("true"), program);
  chmod(dir.file("true").c_str(), 0755);
  writeFile(dir.file("x.dat"), worked().bytes);
  // ASSERT, since the rows for x.prd and link.prd mean nothing if the directory or the link to it
  // is missing.
  ASSERT_EQ(mkdir(dir.file("x.prd").c_str(), 0755), 0);
  ASSERT_EQ(symlink("x.prd", dir.file("link.prd").c_str()), 0);
  const struct {
    const char* name;
    std::string message;
  } rows[] = {
      {"true", "true is not a .prd file\n"},
      {"x.dat", "x.dat is not a .prd file\n"},
      {"x.prd", "x.prd is not a .prd file\n"},
      {"link.prd", "link.prd is not a .prd file\n"},
      {"x.dat/y.prd", "Can't open x.dat/y.prd (Not a directory)\n"},
      {"none.prd", "Can't open none.prd (No such file or directory)\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The first line feed ends the refused name; the second is Enter alone at the next prompt,
    // which ends the run with status 1.
    RunResult typed = runTavlet(dir, std::string(row.name) + "\n\n");
    EXPECT_EQ(typed.out, kBanner + kAnswered + row.message + kAnswered + kNoName);
    EXPECT_EQ(typed.status, 1);
    RunResult given = runTavlet(dir, "\n", {row.name});
    EXPECT_EQ(given.out, kBanner + row.message + kAnswered + kNoName);
    EXPECT_EQ(given.status, 1);
    // Without strace only the check for opens is dropped; the messages and statuses above have
    // been checked by then.
    if (stracePath().empty()) continue;
    const std::string log = dir.file("opens");
    traced(dir, {"-o", log, "-e", "trace=open,openat,openat2,creat"}, "\n", {row.name});
    // strace prints path arguments in quotes. Searching with both quotes finds the bare name only,
    // and not a longer path that ends in it, such as a library's.
    EXPECT_EQ(readFile(log).find(std::string("\"") + row.name + "\""), std::string::npos)
        << readFile(log);
  }
  // A refused file must also keep its bytes, and x.prd must still be a directory.
  EXPECT_EQ(readFile(dir.file("true")), program);
  EXPECT_EQ(readFile(dir.file("x.dat")), worked().bytes);
  struct stat st;
  EXPECT_TRUE(stat(dir.file("x.prd").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Faults made at the write and around it: the word is the old one or the
// new one, whole, each message says which, and the status is 1.
TEST(Tavlet, FailedWritesLeaveOneWordOrTheOther) {
  if (stracePath().empty()) GTEST_SKIP() << "no strace that may trace here";
  const std::string failed = "y\nError: writing the swap word to fonts.prd failed ";
  // An injected error or retval replaces the call, which then does not run. So retval=1 reports
  // one byte written while the file is untouched, and with when=1 the second write, which puts the
  // old word back, is real. In the fsync row the first write did happen, so the old word is in the
  // file only because it was written back. In the close row the new word is already in place.
  const struct {
    const char* fault;
    bool newWord;
    std::string tail;  // of the output, from the answer on
  } rows[] = {
      {"inject=pwrite64:error=EIO:when=1", false,
       failed + "(Input/output error); the old word was put back\n"},
      {"inject=pwrite64:error=EIO", false,
       failed + "(Input/output error); the old word could not be put back (Input/output error)\n"},
      {"inject=pwrite64:retval=1:when=1", false,
       failed + "(only one of its two bytes was written); the old word was put back\n"},
      {"inject=fsync:error=EIO:when=1", false,
       failed + "(Input/output error); the old word was put back\n"},
      {"inject=close:error=EIO", true,
       "y\nError: closing fonts.prd failed (Input/output error); it holds the new swap word\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fault);
    TempDir dir;
    writeFile(dir.file("fonts.prd"), worked().bytes);
    // Only the calls on the file count, and only they fail.
    RunResult r = traced(dir, {"-o", "/dev/null", "-P", "fonts.prd", "-e", row.fault},
                         "fonts.prd\ny");
    EXPECT_EQ(r.out, opened(false) + row.tail);
    EXPECT_EQ(r.status, 1);
    // Read after the run, so the bytes are compared with what the message claims about them.
    EXPECT_EQ(readFile(dir.file("fonts.prd")),
              row.newWord ? withSwap(worked(), 0x580) : worked().bytes);
  }
  // What opened is not what the name showed: the fstat made to see
  // nothing.
  TempDir dir;
  writeFile(dir.file("fonts.prd"), worked().bytes);
  // retval=0 reports success without filling in the result, so the second look does not match the
  // first. The class %fstat is used because C libraries differ in which call of that family they
  // make.
  RunResult r =
      traced(dir, {"-o", "/dev/null", "-P", "fonts.prd", "-e", "inject=%fstat:retval=0:when=2"},
             "fonts.prd\n\n");
  EXPECT_EQ(r.out, kBanner + kAnswered +
                       "Can't open fonts.prd (another file took its place while it was opened)\n" +
                       kAnswered + kNoName);
  // The refusal leads back to the prompt, and the empty line in the input ends the run there.
  EXPECT_EQ(r.status, 1);
}

// SIGTERM at each call from the read of the answer to the run's last look
// for a signal: before the write the word stays as it was, from the write
// on it is the new one, and the run ends by the signal either way.
TEST(Tavlet, SignalAtEachCallAfterTheAnswer) {
  if (stracePath().empty()) GTEST_SKIP() << "no strace that may trace here";
  TempDir dir;
  writeFile(dir.file("fonts.prd"), worked().bytes);
  const std::string log = dir.file("calls");
  // A run without faults, to learn the order of the calls. The loop below relies on later runs
  // with the same input making the same calls up to the one that is struck.
  RunResult plain = traced(dir, {"-o", log}, "fonts.prd\ny");
  ASSERT_EQ(plain.status, 0);
  std::vector<std::string> names = callNames(readFile(log));
  auto write = std::find(names.begin(), names.end(), "pwrite64");
  ASSERT_NE(write, names.end());
  // Searches backwards from the write, so it finds the last read before it, the one that took the
  // answer, and not the reads of the name or the file.
  auto answer = std::find(std::make_reverse_iterator(write), names.rend(), "read");
  auto lastLook = std::find(names.rbegin(), names.rend(), "rt_sigtimedwait");
  // If no read were found, the index below would wrap to the largest size_t and the loop would
  // pass without a single run.
  ASSERT_NE(answer, names.rend());
  ASSERT_NE(lastLook, names.rend());
  // Turns reverse iterators into indexes: for the element at index k, rend() minus the iterator is
  // k + 1. In a list of 10 names, the last one gives 10 - 1 = 9.
  std::size_t from = names.rend() - answer - 1, to = names.rend() - lastLook - 1;
  std::size_t writeAt = write - names.begin();
  // Makes sure the loop goes beyond the write, so that both outcomes, old word and new word, are
  // tested.
  ASSERT_LT(writeAt, to);
  for (std::size_t i = from; i <= to; i++) {
    // The index becomes a count by name: if call i is the third read of the run, the fault is
    // "inject=read:signal=TERM:when=3".
    std::string fault = faultAt(names, i, "signal=TERM");
    SCOPED_TRACE(fault);
    // The round before may have left the new word in the file, so each round starts from the old
    // one.
    writeFile(dir.file("fonts.prd"), worked().bytes);
    RunResult r = traced(dir, {"-o", "/dev/null", "-e", fault}, "fonts.prd\ny");
    EXPECT_EQ(r.status, 128 + SIGTERM);
    // The comparison is strict because a signal injected at the write does not replace the call:
    // the write still runs, and at i == writeAt the new word is expected.
    EXPECT_EQ(readFile(dir.file("fonts.prd")),
              i < writeAt ? worked().bytes : withSwap(worked(), 0x580));
  }
}

}  // namespace
