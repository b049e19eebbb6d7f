// Faults from outside: a capture file on a full disk, inputs that are
// directories or cannot be read, an output directory that takes no new
// file, profiles that cannot be used, and the end of standard input at the
// prompts the other tests leave out.
//
// Unreadable files and read-only directories stop nobody who runs as root
// with its capabilities. Such runs go through setpriv with an empty
// capability set, so uid 0 meets the permission bits like anyone else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/prf_builder.h"

namespace {

const char kNoProfile[] =
    "Can't find the file 'quiltype.pro' in the DOS PATH: using defaults.\n"
    "Unknown printer type in the file quiltype.pro.  Assuming LaserJet.\n"
    "Pendrel: Create printer description, version 2.0Laser (4.0)(LaserJet)\n"
    "A printer description utility of the Quillotype printing product.\n";
const char kToPrf[] = "Converting the text file: demo.prt\n         to the prf file: demo.prf\n";
const char kToText[] = "Converting the prf file: demo.prf\n       to the text file: demo.prt\n";
const char kEndOfInput[] = "\nEnd of input: no answer to read.\n";


const char kFileProfile[] = "1: laserjetii file, 2: 80, 3: 24, 4: 8, 5: 8 32 8; 6: x, 7: y, 8: z";

const char kListing[] = "Printing a summary to your printer.  Make sure the printer is online.\n";
const char kFileBanner[] =
    "Pendrel: Create printer description, version 2.0Laser (4.0)(LaserJetII file)\n"
    "A printer description utility of the Quillotype printing product.\n";

std::string setprivPath() {
  for (const char* p : {"/usr/bin/setpriv", "/bin/setpriv"})
    if (access(p, X_OK) == 0) return p;
  return std::string();
}

// Whether permission bits bind the programs: always for an ordinary user;
// for root only when setpriv can drop every capability.
bool permissionsBind() {
  if (geteuid() != 0) return true;
  static int works = -1;
  if (works < 0) {
    std::string cmd = setprivPath() + " --bounding-set=-all --inh-caps=-all -- true 2>/dev/null";
    works = !setprivPath().empty() && std::system(cmd.c_str()) == 0;
  }
  return works == 1;
}

// Options that run a program with no capabilities (through setpriv) where
// bound is set and this is root, so that permission bits bind it.
RunOptions boundBy(bool bound) {
  RunOptions opt;
  if (bound && geteuid() == 0)
    opt.under = {setprivPath(), "--bounding-set=-all", "--inh-caps=-all", "--"};
  return opt;
}

void makeDir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

TEST(FullDisk, CaptureFileOnAFullDiskEndsWithStatus1) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // The job is written at its end, short or long.
  std::vector<TestFont> many;
  for (int i = 0; i < 100; i++)  // many blocks
    many.push_back({"F" + std::to_string(i), 50, 0, 0, 30, 0, std::string(250, 'S'), "", {}});
  struct Row {
    const char* what;
    std::string prf;
    std::string tail;  // of the console, from the commentary on
  };
  const Row rows[] = {
      {"short", kDemoPrf,
       "Demo\n\nCan't write to the capture file 'quilprn.cap' (No space left on device).\n"},
      {"long", prfFile(2, "long", many),
       "long\n\nCan't write to the capture file 'quilprn.cap' (No space left on device).\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), kFileProfile);
    writeFile(dir.file("demo.prf"), row.prf);
    ASSERT_EQ(symlink("/dev/full", dir.file("quilprn.cap").c_str()), 0);
    RunResult r = runPendrel(dir, {"demo", "list"});
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.out.size(), crlf(row.tail).size());
    EXPECT_EQ(r.out.substr(r.out.size() - crlf(row.tail).size()), crlf(row.tail));
  }
}

// Where no capture file can be made, the listing says why and prints
// nothing.
TEST(BadOutputs, CaptureFileInAReadOnlyDirectory) {
  if (!permissionsBind()) GTEST_SKIP() << "permission bits do not bind here";
  TempDir dir;
  writeFile(dir.file("quiltype.pro"), kFileProfile);
  writeFile(dir.file("demo.prf"), kDemoPrf);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  RunResult r = runPendrel(dir, {"demo", "list"}, std::nullopt, boundBy(true));
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf(std::string(kFileBanner) +
                        "Can't create the capture file 'quilprn.cap' (Permission denied).\n"));
  EXPECT_FALSE(fileExists(dir.file("quilprn.cap")));
}

// An input or output that cannot be used: the dialogue asks for another
// name, and the conversion then goes on with it.
struct DialogueRow {
  const char* what;
  const char* mode;       // "p" (no mode word), "t" or "list"
  void (*prepare)(const TempDir& dir);
  std::string input;      // what the user types
  std::string console;    // after the progress lines
  std::string file;       // a file the run leaves (empty: none checked)
  std::string bytes;      // its bytes
  bool needsPermissions;  // the fault is one of permission bits
};

void checkDialogue(const DialogueRow& row) {
  SCOPED_TRACE(row.what);
  if (row.needsPermissions && !permissionsBind()) {
    std::cout << "skipped, permission bits do not bind here: " << row.what << "\n";
    return;
  }
  TempDir dir;
  writeFile(dir.file("good.prt"), kDemoTokens);
  writeFile(dir.file("good.prf"), kDemoPrf);
  writeFile(dir.file("plain"), "a regular file");
  row.prepare(dir);
  std::string mode = row.mode;
  if (mode == "list") writeFile(dir.file("quiltype.pro"), kFileProfile);
  std::vector<std::string> args = {"demo"};
  if (mode != "p") args.push_back(mode);
  RunResult r = runPendrel(dir, args, row.input, boundBy(row.needsPermissions));
  // The listing's rows have no PRF file to read: nothing is printed.
  EXPECT_EQ(r.status, mode == "list" ? 1 : 0);
  std::string head = mode == "p"   ? kNoProfile + std::string(kToPrf)
                     : mode == "t" ? kNoProfile + std::string(kToText)
                                   : kFileBanner + std::string(kListing);
  EXPECT_EQ(r.out, crlf(head) + row.console);
  if (!row.file.empty()) {
    EXPECT_EQ(readFile(dir.file(row.file)), row.bytes);
  }
}

// Each with the system's reason: a directory, a file the user may not read.
TEST(BadInputs, DirectoriesAndUnreadableFilesAreNotOpened) {
  auto retry = [](const std::string& ext, const char* reason) {
    return "Can't open file demo." + ext + " (" + reason + "); try another name>good." + ext +
           "\r\r\n";
  };
  auto notFound = [](const char* reason) {
    const std::string line =
        std::string("Can't find the .prf file 'demo.prf' (") + reason +
        ").  Not using multiple native fonts.\r\n";
    return line + line;
  };
  const char* const kDirectory = "Is a directory";
  const char* const kDenied = "Permission denied";
  const DialogueRow rows[] = {
      {"description text that is a directory", "p",
       [](const TempDir& d) { makeDir(d.file("demo.prt")); }, "good.prt\r",
       retry("prt", kDirectory), "demo.prf", kDemoPrf, false},
      {"PRF file that is a directory", "t", [](const TempDir& d) { makeDir(d.file("demo.prf")); },
       "good.prf\r", retry("prf", kDirectory), "demo.prt", kDemoText, false},
      {"PRF file for the listing that is a directory", "list",
       [](const TempDir& d) { makeDir(d.file("demo.prf")); }, "", notFound(kDirectory), "", "",
       false},
      {"unreadable description text", "p",
       [](const TempDir& d) {
         writeFile(d.file("demo.prt"), kDemoTokens);
         chmod(d.file("demo.prt").c_str(), 0);
       },
       "good.prt\r", retry("prt", kDenied), "demo.prf", kDemoPrf, true},
      {"unreadable PRF file", "t",
       [](const TempDir& d) {
         writeFile(d.file("demo.prf"), kDemoPrf);
         chmod(d.file("demo.prf").c_str(), 0);
       },
       "good.prf\r", retry("prf", kDenied), "demo.prt", kDemoText, true},
      {"unreadable PRF file for the listing", "list",
       [](const TempDir& d) {
         writeFile(d.file("demo.prf"), kDemoPrf);
         chmod(d.file("demo.prf").c_str(), 0);
       },
       "", notFound(kDenied), "", "", true},
  };
  for (const DialogueRow& row : rows) checkDialogue(row);
}

TEST(BadOutputs, AnOutputThatCannotBeCreatedIsAskedForAgain) {
  // The second name is in a directory that is a regular file: no one, root
  // included, can create anything there.
  const DialogueRow rows[] = {
      {"PRF name that is a directory", "p", [](const TempDir& d) {
         writeFile(d.file("demo.prt"), kDemoTokens);
         makeDir(d.file("demo.prf"));
       },
       "plain/x.prf\rout.prf\r",
       "Can't open file demo.prf (Is a directory); try another name>plain/x.prf\r\r\n"
       "Can't open file plain/x.prf (Not a directory); try another name>out.prf\r\r\n",
       "out.prf", kDemoPrf, false},
      {"PRT name under a regular file", "t", [](const TempDir& d) {
         writeFile(d.file("demo.prf"), kDemoPrf);
         writeFile(d.file("demo.prt"), "keep");
       },
       "nplain/x.prt\rout.prt\r",
       "demo.prt already exists. Do you want to overwrite it (y or n)>n\r\n"
       "Can't open file demo.prt; try another name>plain/x.prt\r\r\n"
       "Can't open file plain/x.prt (Not a directory); try another name>out.prt\r\r\n",
       "out.prt", kDemoText, false},
  };
  for (const DialogueRow& row : rows) checkDialogue(row);
}

TEST(BadOutputs, ReadOnlyDirectoryIsAskedForAgain) {
  if (!permissionsBind()) GTEST_SKIP() << "permission bits do not bind here";
  for (const char* mode : {"p", "t"}) {
    SCOPED_TRACE(mode);
    bool toPrf = mode[0] == 'p';
    TempDir dir, elsewhere;
    writeFile(dir.file("demo.prt"), kDemoTokens);
    writeFile(dir.file("demo.prf"), kDemoPrf);
    std::string out = elsewhere.file(toPrf ? "x.prf" : "x.prt");
    // The file the run would replace must go first, or it is simply opened.
    std::remove(dir.file(toPrf ? "demo.prf" : "demo.prt").c_str());
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    std::vector<std::string> args = {"demo"};
    if (!toPrf) args.push_back("t");
    RunResult r = runPendrel(dir, args, out + "\r", boundBy(true));
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(std::string(kNoProfile) + (toPrf ? kToPrf : kToText)) +
                         "Can't open file demo." + (toPrf ? "prf" : "prt") +
                         " (Permission denied); try another name>" + out + "\r\r\n");
    EXPECT_EQ(readFile(out), toPrf ? kDemoPrf : std::string(kDemoText));
    EXPECT_FALSE(fileExists(dir.file(toPrf ? "demo.prf" : "demo.prt")));
  }
}

TEST(BadProfiles, AProfileThatCannotBeReadIsPassedOver) {
  // The search goes on along PATH, where a good profile names a Canon.
  struct Row {
    const char* what;
    void (*prepare)(const TempDir& here, const TempDir& first);
    bool needsPermissions;
  };
  const Row rows[] = {
      {"a directory here and one in the first PATH directory",
       [](const TempDir& here, const TempDir& first) {
         makeDir(here.file("quiltype.pro"));
         makeDir(first.file("quiltype.pro"));
       },
       false},
      {"an unreadable file here",
       [](const TempDir& here, const TempDir&) {
         writeFile(here.file("quiltype.pro"), "m laserjet lpt1, a 1, b 2, c 3, d ;");
         chmod(here.file("quiltype.pro").c_str(), 0);
       },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needsPermissions && !permissionsBind()) continue;
    TempDir here, first, second;
    row.prepare(here, first);
    writeFile(second.file("quiltype.pro"), "m canon lpt2, a 1, b 2, c 3, d ;");
    RunOptions opt = boundBy(row.needsPermissions);
    opt.env = {{"PATH", first.path() + ":" + second.path()}};
    RunResult r = runPendrel(here, {}, std::nullopt, opt);
    EXPECT_EQ(r.status, 1);  // the usage: no name
    const std::string banner =
        crlf("Pendrel: Create printer description, version 2.0Laser (4.0)(Canon lpt2)\n");
    EXPECT_EQ(r.out.substr(0, banner.size()), banner);
  }
}

TEST(BadInputs, TavletPassesOverFilesItCannotReadAndWrite) {
  if (!permissionsBind()) GTEST_SKIP() << "permission bits do not bind here";
  // The tool opens its file for reading and writing: a read-only file is
  // one it cannot open, like an unreadable one.
  const std::string prd(0x100, 'p');
  TempDir dir;
  writeFile(dir.file("ro.prd"), prd);
  writeFile(dir.file("none.prd"), prd);
  chmod(dir.file("ro.prd").c_str(), 0444);
  chmod(dir.file("none.prd").c_str(), 0);
  RunOptions opt = boundBy(true);
  opt.cwd = dir.path();
  opt.input = "ro.prd\nnone.prd\n";
  RunResult r = runProgram(tavletPath(), {}, opt);
  EXPECT_EQ(r.out,
            "Tavlet: Make a .prd file (un)swappable, version 1.1\n"
            "PRD file name>\nCan't open ro.prd (Permission denied)\n"
            "PRD file name>\nCan't open none.prd (Permission denied)\n"
            "PRD file name>\nEnd of input: no file name read\n");
  EXPECT_EQ(r.status, 1);
  chmod(dir.file("ro.prd").c_str(), 0644);
  chmod(dir.file("none.prd").c_str(), 0644);
  EXPECT_EQ(readFile(dir.file("ro.prd")), prd);
  EXPECT_EQ(readFile(dir.file("none.prd")), prd);
}

TEST(EndOfInput, AtEveryPromptOfTheConversions) {
  // Prompts the dialogue tests leave out; each ends with status 1 and
  // leaves the files as they were.
  const std::string none = "\x01";  // the file does not exist
  struct Row {
    const char* what;
    const char* mode;  // "p" or "t"
    std::string prt, prf;
    std::string input;
    std::string console;  // from the progress lines to the report
  };
  const Row rows[] = {
      {"PRF name prompt", "t", none, none, "",
       "Can't open file demo.prf (No such file or directory); try another name>"},
      {"PRF name prompt, in the middle of a name", "t", none, none, "half",
       "Can't open file demo.prf (No such file or directory); try another name>half"},
      {"overwrite question of the text", "t", kDemoTokens, kDemoPrf, "",
       "demo.prt already exists. Do you want to overwrite it (y or n)>"},
      {"overwrite question after a wrong key", "p", kDemoTokens, "old", "q",
       "demo.prf already exists. Do you want to overwrite it (y or n)>q\n\aTry again\n"
       "Do you want to overwrite it (y or n)>"},
      {"output name prompt after a refusal", "p", kDemoTokens, "old", "n",
       "demo.prf already exists. Do you want to overwrite it (y or n)>n\n"
       "Can't open file demo.prf; try another name>"},
      {"text name prompt, in the middle of a name", "t", kDemoTokens, kDemoPrf, "nother",
       "demo.prt already exists. Do you want to overwrite it (y or n)>n\n"
       "Can't open file demo.prt; try another name>other"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    bool toPrf = row.mode[0] == 'p';
    TempDir dir;
    if (row.prt != none) writeFile(dir.file("demo.prt"), row.prt);
    if (row.prf != none) writeFile(dir.file("demo.prf"), row.prf);
    std::vector<std::string> args = {"demo"};
    if (!toPrf) args.push_back("t");
    RunResult r = runPendrel(dir, args, row.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(std::string(kNoProfile) + (toPrf ? kToPrf : kToText) + row.console +
                          kEndOfInput));
    EXPECT_EQ(readFile(dir.file("demo.prt")), row.prt == none ? "" : row.prt);
    EXPECT_EQ(readFile(dir.file("demo.prf")), row.prf == none ? "" : row.prf);
    EXPECT_FALSE(fileExists(dir.file("half")));
    EXPECT_FALSE(fileExists(dir.file("other")));
  }
}

}  // namespace
