// tavlet end to end: a row per PRD fixture and typed input, each checking the
// transcript, the exit status and the file's bytes afterwards. The fixtures
// are built here from the header layout.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/prd_image.h"

namespace {

RunResult runTavlet(const TempDir& dir, const std::string& input,
                    const std::vector<std::string>& args = {}) {
  RunOptions opt;
  opt.cwd = dir.path();
  opt.input = input;
  return runProgram(tavletPath(), args, opt);
}

using Prd = PrdImage;

Prd worked(unsigned swapOffset = 0) { return workedPrd(swapOffset); }

// The worked example with an empty block text whose 0x00 lies at end.
Prd zeroAt(unsigned end) {
  Prd p = worked();
  p.word(0x10A, end - 4 - 0x400).word(end - 2, 0).text(end, "");
  return p;
}

const std::string kBanner = "Tavlet: Make a .prd file (un)swappable, version 1.1\n";
const std::string kPrompt = "PRD file name>";
// The prompt once a name has been read from a pipe: the line feed keeps the
// next line off it.
const std::string kAnswered = kPrompt + "\n";
const std::string kUsage =
    "Usage: tavlet\n"
    "                 to make a PRD file swappable or not swappable,\n"
    "                 asking for its name\n"
    "or:    tavlet prdfile\n"
    "                 to do the same for prdfile (its whole name)\n";
const std::string kAskOn = "Would you like to make it swappable (y or n)>";
const std::string kAskOff = "Would you like to make it NOT swappable (y or n)>";

std::string state(const std::string& name, bool swappable) {
  return name + (swappable ? " is currently: swappable\n" : " is currently: not swappable\n");
}

// Banner, prompt and state line for fonts.prd, then the question.
std::string opened(bool swappable, const std::string& name = "fonts.prd") {
  return kBanner + kAnswered + state(name, swappable) + (swappable ? kAskOff : kAskOn);
}

std::string withSwap(Prd p, unsigned value) { return p.swap(value).bytes; }

const char* kNoFile = "\x01";  // no file of that name exists before the run

struct Case {
  const char* what;
  std::string before;  // fonts.prd, or kNoFile
  std::string input;
  std::string out;
  int status;
  std::string after;  // the bytes of fonts.prd afterwards
  std::vector<std::string> args = {};
};

std::vector<Case> cases() {
  const std::string fcdbError =
      "Error in the .prd file: FCDB (408 hex) is not an even multiple of 16\n";
  Prd fcdb408 = worked();
  fcdb408.word(0xD0, 0x408);
  Prd fcdb1A8 = worked();
  fcdb1A8.word(0xD0, 0x1A8);
  Prd oneBlock = worked();
  oneBlock.word(0xC0, 1).word(0x102, 0x150).word(0x10A, 0x0200);
  Prd emptyText = worked();
  emptyText.text(0x578, "");
  Prd wrapped = worked();
  wrapped.word(0xD0, 0xFC00).word(0x10A, 0x950);  // 0xFC00 + 0x950 = 0x550
  Prd tableFar = worked();
  tableFar.word(0xC0, 0x2000);  // entry at 0x80FE
  Prd blockPastEnd = worked();
  blockPastEnd.word(0x10A, 0x1000);  // recordCount at 0x1402
  Prd noZero = worked();
  noZero.bytes[0x57B] = 'D';
  Prd textStartFar = worked();
  textStartFar.word(0x552, 0x700);  // 0x554 + 18 * 0x700 = 0x8354
  Prd textPastEnd = worked();
  textPastEnd.word(0x552, 0x10);  // the text would start at 0x674
  Prd big(0x8010);
  big.swap(0).word(0xC0, 1).word(0xD0, 0).word(0x102, 0x7000).word(0x7002, 0);
  Prd bigRoundsOut = big;
  bigRoundsOut.text(0x7FFF, "");
  Prd bigFits = big;
  bigFits.text(0x7FEF, "");
  Prd shortFile(0x10);
  Prd cutHeader(0xDC);
  cutHeader.swap(0).word(0xC0, 3).word(0xD0, 0x400);
  std::string longName(120, 'L');
  std::string name99(99, 'M');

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
       kBanner + kAnswered + "Can't open nope.prd\n" + opened(false).substr(kBanner.size()) +
           "y\n",
       0, withSwap(worked(), 0x580)},
      {"an empty name, then a good one", worked().bytes, "\nfonts.prd\ny",
       kBanner + kAnswered + "Can't open \n" + opened(false).substr(kBanner.size()) + "y\n", 0,
       withSwap(worked(), 0x580)},
      {"a directory, then a good one", worked().bytes, ".\nfonts.prd\ny",
       kBanner + kAnswered + "Can't open .\n" + opened(false).substr(kBanner.size()) + "y\n", 0,
       withSwap(worked(), 0x580)},
      {"a name of 120 characters, then a good one", worked().bytes,
       longName + "\r\nfonts.prd\r\ny",
       kBanner + kAnswered + "Can't open " + longName + "\n" +
           opened(false).substr(kBanner.size()) + "y\n",
       0, withSwap(worked(), 0x580)},
      {"a missing name of 99 characters", worked().bytes, name99 + "\nfonts.prd\nn",
       kBanner + kAnswered + "Can't open " + name99 + "\n" + opened(false).substr(kBanner.size()) +
           "n\nno changes made\n",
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
       kBanner + "Can't open nope.prd\n" + opened(false).substr(kBanner.size()) +
           "n\nno changes made\n",
       0, worked().bytes, {"nope.prd"}},
      {"a name on the command line of 120 characters", worked().bytes, "fonts.prd\nn",
       kBanner + "Can't open " + longName + "\n" + opened(false).substr(kBanner.size()) +
           "n\nno changes made\n",
       0, worked().bytes, {longName}},
      {"a name that looks like an option, after --", worked().bytes, "fonts.prd\nn",
       kBanner + "Can't open -n\n" + opened(false).substr(kBanner.size()) +
           "n\nno changes made\n",
       0, worked().bytes, {"--", "-n"}},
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
       kBanner + kAnswered + "Can't open nope.prd\n" + kPrompt +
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
    if (c.before != kNoFile) writeFile(dir.file("fonts.prd"), c.before);
    RunResult r = runTavlet(dir, c.input, c.args);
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
  EXPECT_EQ(r.out, kBanner + kPrompt + "\nEnd of input: no file name read\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Tavlet, ReadOnlyFileIsNotOpened) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens read-only files for writing";
  TempDir dir;
  writeFile(dir.file("ro.prd"), worked().bytes);
  writeFile(dir.file("fonts.prd"), worked().bytes);
  chmod(dir.file("ro.prd").c_str(), 0444);
  RunResult r = runTavlet(dir, "ro.prd\nfonts.prd\nn");
  EXPECT_EQ(r.out, kBanner + kAnswered + "Can't open ro.prd\n" +
                       opened(false).substr(kBanner.size()) + "n\nno changes made\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir.file("ro.prd")), worked().bytes);
}

TEST(Tavlet, FailedWriteIsReported) {
  // /dev/full opens for reading and writing, reads as zero bytes and fails
  // every write that reaches it. Its header reads as blockCount 0 and FCDB 0,
  // the entry at 0xFE as 0 and the text at 4 as empty, so the word 0x0010 is
  // written and lost when the file is closed.
  if (access("/dev/full", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  RunResult r = runTavlet(dir, "/dev/full\ny");
  EXPECT_EQ(r.out, opened(false, "/dev/full") +
                       "y\nError: writing the swap word to /dev/full failed\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
