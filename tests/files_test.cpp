// What the conversions do to the files a user has: a run that fails leaves
// them as they were, links and modes survive a replacement, a file written
// in place is written only when it has room and is put back when a write
// fails all the same, FIFOs and devices get their bytes once, and the
// input is read once, whole and bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/exec.h"
#include "tests/support/prf_builder.h"
#include "tests/support/small_fs.h"

namespace {

const char kOld[] = "the user's own PRF file";
constexpr uid_t kNobody = 65534;
const char kSetpriv[] = "/usr/bin/setpriv";

bool isLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A child that writes bytes into a FIFO, or copies what it reads from one
// into a file; reaped by the row's check.
pid_t fifoPeer(const std::string& fifo, const std::string& bytes, const std::string& copyTo) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (copyTo.empty()) {
    int fd = open(fifo.c_str(), O_WRONLY);
    ssize_t n = write(fd, bytes.data(), bytes.size());
    _exit(n == (ssize_t)bytes.size() ? 0 : 1);
  }
  int in = open(fifo.c_str(), O_RDONLY);
  int out = open(copyTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char buf[4096];
  for (ssize_t n; (n = read(in, buf, sizeof buf)) > 0;)
    if (write(out, buf, (size_t)n) != n) _exit(1);
  _exit(0);
}

pid_t peer = -1;

bool peerDone() {
  int status = 0;
  bool ok = peer > 0 && waitpid(peer, &status, 0) == peer && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0;
  peer = -1;
  return ok;
}

struct Row {
  const char* what;
  std::vector<std::string> args;
  std::function<void(const TempDir&)> prepare;
  std::string keys;
  int status;
  std::string report;  // the end of the console ("": not checked)
  std::function<void(const TempDir&, const std::set<std::string>& before)> check;
  long fileSizeLimit = -1;
};

void runRow(const Row& row) {
  SCOPED_TRACE(row.what);
  TempDir dir;
  row.prepare(dir);
  std::set<std::string> before = listing(dir.path());
  RunOptions opt(dir.path(), row.keys);
  opt.noInput = row.keys.empty();
  opt.unsetEnv = {"PATH"};
  opt.fileSizeLimit = row.fileSizeLimit;
  opt.timeoutSeconds = 10;
  RunResult r = runProgram(pendrelPath(), row.args, opt);
  EXPECT_EQ(r.status, row.status) << r.out;
  if (!row.report.empty()) {
    std::string tail = crlf(row.report);
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  }
  row.check(dir, before);
}

const char kBadText[] = "Demo\n1\nCourier\n50\nx\n";

// A description whose PRF runs to tens of kilobytes: 100 fonts with full
// width tables. The last select string holds an escape that draws a
// warning.
std::string manyFonts() {
  std::string text = "\"many fonts\"\n100\n";
  for (int i = 0; i < 100; i++) {
    text += "F" + std::to_string(i) + " 50 0 0 0 0 \"\\e(s" + std::to_string(i) +
            (i == 99 ? "T\\q" : "T") + "\" \"\"\n{";
    for (int j = 0; j < 256; j++) text += std::to_string(j * 7 - 900) + (j % 16 == 15 ? "\n" : " ");
    text += "}\n";
  }
  return text;
}

TEST(Files, FailedRunsLeaveTheFilesAsTheyWere) {
  auto unchanged = [](const TempDir& d, const std::set<std::string>& before) {
    EXPECT_EQ(listing(d.path()), before);  // nothing new, no temporary file
    if (before.count("demo.prf")) {
      EXPECT_EQ(readFile(d.file("demo.prf")), kOld);
    }
  };
  const Row rows[] = {
      {"a parse error after the overwrite question", {"demo"},
       [](const TempDir& d) {
         writeFile(d.file("demo.prt"), kBadText);
         writeFile(d.file("demo.prf"), kOld);
       },
       "y", 1, "Expecting an integer\njust before: x\ndemo.prt:5:1: error: Expecting an integer\n",
       unchanged},
      {"a parse error where there was no PRF", {"demo"},
       [](const TempDir& d) { writeFile(d.file("demo.prt"), kBadText); }, "", 1, "", unchanged},
      {"a disk that takes no more", {"demo"},
       [](const TempDir& d) {
         writeFile(d.file("demo.prt"), kDemoTokens);
         writeFile(d.file("demo.prf"), kOld);
       },
       "y", 1, "Error writing the file demo.prf: File too large\n", unchanged, 30},
      {"a disk that fills up half-way through a large result", {"demo"},
       [](const TempDir& d) {
         writeFile(d.file("demo.prt"), manyFonts());
         writeFile(d.file("demo.prf"), kOld);
       },
       // The conversion and its messages run to the end before the error.
       "y", 1,
       "warning: \\q (\\71 hex) appears in a string\n"
       "Error writing the file demo.prf: File too large\n",
       unchanged, 20000},
      {"the text linked to its own PRF", {"demo", "t"},
       [](const TempDir& d) {
         writeFile(d.file("demo.prf"), kDemoPrf);
         ASSERT_EQ(symlink("demo.prf", d.file("demo.prt").c_str()), 0);
       },
       "y", 1, "Can't convert demo.prf into demo.prt: they are the same file.\n",
       [](const TempDir& d, const std::set<std::string>& before) {
         EXPECT_EQ(listing(d.path()), before);
         EXPECT_EQ(readFile(d.file("demo.prf")), kDemoPrf);
       }},
      {"a read error", {"demo"},
       [](const TempDir& d) {
         ASSERT_EQ(symlink("/proc/self/mem", d.file("demo.prt").c_str()), 0);
         writeFile(d.file("demo.prf"), kOld);
       },
       "y", 1, "Can't read the file demo.prt: Input/output error\n", unchanged},
      {"an endless input", {"demo"},
       [](const TempDir& d) {
         ASSERT_EQ(symlink("/dev/zero", d.file("demo.prt").c_str()), 0);
         writeFile(d.file("demo.prf"), kOld);
       },
       "y", 1, "The file demo.prt is larger than 16 MiB: nothing was converted.\n", unchanged},
      {"an endless profile", {"demo"},
       [](const TempDir& d) {
         ASSERT_EQ(symlink("/dev/zero", d.file("quiltype.pro").c_str()), 0);
         writeFile(d.file("demo.prt"), kDemoTokens);
       },
       "", 1,
       "Expecting an integer\njust before: \nquiltype.pro:1:65537: error: Expecting an integer\n",
       unchanged},
  };
  for (const Row& row : rows) runRow(row);
}

TEST(Files, ReplacedFilesKeepWhatTheyAre) {
  const Row rows[] = {
      {"a symbolic link stays a link; its target gets the version-2 file", {"demo"},
       [](const TempDir& d) {
         writeFile(d.file("demo.prt"), kDemoTokens);
         ASSERT_EQ(mkdir(d.file("shared").c_str(), 0755), 0);
         writeFile(d.file("shared/real.prf"), kOld);
         ASSERT_EQ(symlink("shared/real.prf", d.file("demo.prf").c_str()), 0);
       },
       "y", 0, "",
       [](const TempDir& d, const std::set<std::string>& before) {
         EXPECT_EQ(listing(d.path()), before);
         EXPECT_TRUE(isLink(d.file("demo.prf")));
         EXPECT_EQ(readFile(d.file("shared/real.prf")), kDemoPrf);
         EXPECT_EQ(listing(d.file("shared")), std::set<std::string>{"real.prf"});
       }},
      {"the text through a symbolic link", {"demo", "t"},
       [](const TempDir& d) {
         writeFile(d.file("demo.prf"), kDemoPrf);
         writeFile(d.file("real.prt"), "old text");
         ASSERT_EQ(symlink("real.prt", d.file("demo.prt").c_str()), 0);
       },
       "y", 0, "",
       [](const TempDir& d, const std::set<std::string>&) {
         EXPECT_TRUE(isLink(d.file("demo.prt")));
         EXPECT_EQ(readFile(d.file("real.prt")), kDemoText);
       }},
      {"a file of two hard links: both names see the new file", {"demo"},
       [](const TempDir& d) {
         writeFile(d.file("demo.prt"), kDemoTokens);
         writeFile(d.file("demo.prf"), kOld);
         ASSERT_EQ(link(d.file("demo.prf").c_str(), d.file("twin.prf").c_str()), 0);
       },
       "y", 0, "",
       [](const TempDir& d, const std::set<std::string>& before) {
         EXPECT_EQ(listing(d.path()), before);
         EXPECT_EQ(readFile(d.file("demo.prf")), kDemoPrf);
         EXPECT_EQ(readFile(d.file("twin.prf")), kDemoPrf);
       }},
      {"a protected file stays protected", {"demo"},
       [](const TempDir& d) {
         writeFile(d.file("demo.prt"), kDemoTokens);
         writeFile(d.file("demo.prf"), kOld);
         ASSERT_EQ(chmod(d.file("demo.prf").c_str(), 0600), 0);
       },
       "y", 0, "",
       [](const TempDir& d, const std::set<std::string>& before) {
         EXPECT_EQ(listing(d.path()), before);
         struct stat st;
         ASSERT_EQ(stat(d.file("demo.prf").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 0777, 0600u);
         EXPECT_EQ(readFile(d.file("demo.prf")), kDemoPrf);
       }},
  };
  for (const Row& row : rows) runRow(row);
}

TEST(Files, FifosAndDevicesGetTheirBytesOnce) {
  const std::string question = "demo.prf already exists. Do you want to overwrite it (y or n)>y\n";
  const Row rows[] = {
      {"a FIFO as the input of a version-2 description", {"demo"},
       [](const TempDir& d) {
         ASSERT_EQ(mkfifo(d.file("demo.prt").c_str(), 0644), 0);
         peer = fifoPeer(d.file("demo.prt"), kDemoTokens, "");
       },
       "", 0, "to the prf file: demo.prf\n",
       [](const TempDir& d, const std::set<std::string>&) {
         EXPECT_TRUE(peerDone());
         EXPECT_EQ(readFile(d.file("demo.prf")), kDemoPrf);
       }},
      {"a FIFO as the input of the text", {"demo", "t"},
       [](const TempDir& d) {
         ASSERT_EQ(mkfifo(d.file("demo.prf").c_str(), 0644), 0);
         peer = fifoPeer(d.file("demo.prf"), kDemoPrf, "");
       },
       "", 0, "to the text file: demo.prt\n",
       [](const TempDir& d, const std::set<std::string>&) {
         EXPECT_TRUE(peerDone());
         EXPECT_EQ(readFile(d.file("demo.prt")), kDemoText);
       }},
      {"a FIFO as the output", {"demo"},
       [](const TempDir& d) {
         writeFile(d.file("demo.prt"), kDemoTokens);
         ASSERT_EQ(mkfifo(d.file("demo.prf").c_str(), 0644), 0);
         peer = fifoPeer(d.file("demo.prf"), "", d.file("received"));
       },
       "y", 0, question,
       [](const TempDir& d, const std::set<std::string>&) {
         EXPECT_TRUE(peerDone());
         EXPECT_EQ(readFile(d.file("received")), kDemoPrf);
       }},
      {"/dev/null as the output", {"demo"},
       [](const TempDir& d) {
         writeFile(d.file("demo.prt"), kDemoTokens);
         ASSERT_EQ(symlink("/dev/null", d.file("demo.prf").c_str()), 0);
       },
       "y", 0, question,
       [](const TempDir& d, const std::set<std::string>& before) {
         EXPECT_EQ(listing(d.path()), before);
         EXPECT_TRUE(isLink(d.file("demo.prf")));
       }},
  };
  for (const Row& row : rows) runRow(row);
}

// A failed read is never the end of a file: the listing's PRF and the swap
// tool's PRD say so and end with status 1.
TEST(Files, ReadErrorsOfTheListingAndTheSwapTool) {
  TempDir dir;
  ASSERT_EQ(symlink("/proc/self/mem", dir.file("demo.prf").c_str()), 0);
  ASSERT_EQ(symlink("/proc/self/mem", dir.file("demo.prd").c_str()), 0);
  RunOptions opt(dir.path(), "");
  opt.noInput = true;
  opt.unsetEnv = {"PATH"};
  RunResult r = runProgram(pendrelPath(), {"demo", "list"}, opt);
  EXPECT_EQ(r.status, 1);
  const std::string report = crlf("Can't read the file demo.prf: Input/output error\n");
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), report.size())), report);
  r = runProgram(tavletPath(), {}, RunOptions(dir.path(), "demo.prd\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Tavlet: Make a .prd file (un)swappable, version 1.1\n"
            "PRD file name>\nCan't read demo.prd (Input/output error)\n");
}


// A FIFO is no PRD file, whatever its name: the swap tool asks for
// another name instead of waiting on it.
TEST(Files, TheSwapToolTakesNoFifo) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("demo.prd").c_str(), 0644), 0);
  RunOptions opt(dir.path(), "demo.prd\n");
  opt.timeoutSeconds = 10;
  RunResult r = runProgram(tavletPath(), {}, opt);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Tavlet: Make a .prd file (un)swappable, version 1.1\n"
            "PRD file name>\ndemo.prd is not a .prd file\n"
            "PRD file name>\nEnd of input: no file name read\n");
}

// An old PRF file of some length, so that a write over it covers bytes
// that must come back.
std::string oldPrf() {
  std::string bytes(3000, '\0');
  for (std::size_t i = 0; i < bytes.size(); i++) bytes[i] = (char)('A' + i % 26);
  return bytes;
}

// pendrel demo in cwd, answering y to the overwrite question; as nobody
// (through setpriv) for otherUser.
RunResult compile(const std::string& cwd, bool otherUser, long fileSizeLimit,
                  const std::vector<std::pair<std::string, std::string>>& env = {}) {
  RunOptions opt(cwd, "y");
  opt.unsetEnv = {"PATH"};
  opt.fileSizeLimit = fileSizeLimit;
  opt.env = env;
  opt.timeoutSeconds = 10;
  if (!otherUser) return runProgram(pendrelPath(), {"demo"}, opt);
  const std::string id = std::to_string(kNobody);
  return runProgram(kSetpriv, {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--",
                               pendrelPath(), "demo"}, opt);
}

void expectReport(const RunResult& r, const std::string& report) {
  const std::string tail = crlf(report);
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail) << r.out;
}

// A file that must keep its inode, without room for the new bytes (a full
// disk, or a file-size limit): it stays byte for byte as it was, with
// status 1 and the reason. It keeps its inode for a second hard link, or
// because the user (nobody) cannot write its directory.
TEST(Files, InPlaceWithoutRoomTheFileStaysAsItWas) {
  const struct {
    const char* what;
    bool otherUser, fullDisk;
  } rows[] = {
      {"a second hard link, a full disk", false, true},
      {"a second hard link, a file-size limit", false, false},
      {"a directory the user cannot write, a full disk", true, true},
      {"a directory the user cannot write, a file-size limit", true, false},
  };
  int skipped = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if ((row.otherUser || row.fullDisk) && geteuid() != 0) {
      skipped++;  // mounting, and acting as another user, need root
      continue;
    }
    if (row.otherUser && access(kSetpriv, X_OK) != 0) {
      skipped++;
      continue;
    }
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    std::string work = dir.file("work");
    std::unique_ptr<SmallFileSystem> fs;
    if (row.fullDisk) {
      fs.reset(new SmallFileSystem(work, 1 << 20));
      ASSERT_TRUE(fs->mounted());
    } else {
      ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    }
    writeFile(work + "/demo.prt", manyFonts());
    writeFile(work + "/demo.prf", oldPrf());
    if (row.otherUser)
      ASSERT_EQ(chown((work + "/demo.prf").c_str(), kNobody, kNobody), 0);
    else
      ASSERT_EQ(link((work + "/demo.prf").c_str(), (work + "/twin.prf").c_str()), 0);
    if (fs) fs->fill("filler");
    const std::set<std::string> names = listing(work);

    RunResult r = compile(work, row.otherUser, row.fullDisk ? -1 : 20000);
    EXPECT_EQ(r.status, 1);
    expectReport(r, row.fullDisk ? "Error writing the file demo.prf: the disk may be full\n"
                                 : "Error writing the file demo.prf: File too large\n");
    EXPECT_EQ(readFile(work + "/demo.prf"), oldPrf());
    if (!row.otherUser) {
      EXPECT_EQ(readFile(work + "/twin.prf"), oldPrf());
    }
    EXPECT_EQ(listing(work), names);
  }
  if (skipped > 0) GTEST_SKIP() << skipped << " rows need root";
}

// With room, a write in place that fails all the same (injected by the
// preload library after the first 1000 bytes) is undone: the old bytes
// and size come back, status 1. When they cannot go back either, the run
// says so.
TEST(Files, AWriteInPlaceThatFailsIsUndone) {
#ifndef FAIL_WRITE_LIB
  GTEST_SKIP() << "the preload library could not be built";
#else
  if (access(FAIL_WRITE_LIB, R_OK) != 0) GTEST_SKIP() << "no preload library";
  const std::string failed = "Error writing the file demo.prf: Input/output error\n";
  const struct {
    const char* failures;
    std::string report;
    bool undone;
  } rows[] = {
      {"1", failed, true},
      {"2", failed + "The old contents of the file demo.prf could not be written back: "
                     "Input/output error\n",
       false},
  };
  // A preloaded library comes before a sanitizer's runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("failed writes: ") + row.failures);
    TempDir dir;
    writeFile(dir.file("demo.prt"), manyFonts());
    writeFile(dir.file("demo.prf"), oldPrf());
    ASSERT_EQ(link(dir.file("demo.prf").c_str(), dir.file("twin.prf").c_str()), 0);
    const std::set<std::string> names = listing(dir.path());
    RunResult r = compile(dir.path(), false, -1,
                          {{"LD_PRELOAD", FAIL_WRITE_LIB},
                           {"FAIL_WRITE_FILE", "demo.prf"},
                           {"FAIL_WRITE_AFTER", "1000"},
                           {"FAIL_WRITE_COUNT", row.failures},
                           {"ASAN_OPTIONS", asanOptions}});
    EXPECT_EQ(r.status, 1);
    expectReport(r, row.report);
    if (row.undone) {
      EXPECT_EQ(readFile(dir.file("twin.prf")), oldPrf());
    }
    EXPECT_EQ(listing(dir.path()), names);
  }
#endif
}

// The longest stem the system allows names for: NAME.prf is 255 bytes, so
// its temporary file takes the short name. Made new, then replaced.
TEST(Files, AStemOfTheLongestNameCompiles) {
  const std::string stem(251, 's');
  TempDir dir;
  writeFile(dir.file(stem + ".prt"), kDemoTokens);
  for (bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing" : "new");
    if (replacing) writeFile(dir.file(stem + ".prf"), kOld);
    RunOptions opt(dir.path(), replacing ? "y" : "");
    opt.noInput = !replacing;
    opt.unsetEnv = {"PATH"};
    RunResult r = runProgram(pendrelPath(), {stem}, opt);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file(stem + ".prf")), kDemoPrf);
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{stem + ".prt", stem + ".prf"}));
  }
}

// pendrel demo in dir, answering y, sent sig after us microseconds.
void runKilled(const TempDir& dir, int sig, long us) {
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(write(in[1], "y", 1), 1);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    unsetenv("PATH");
    execProgram(pendrelPath(), {"demo"});
  }
  close(in[0]);
  close(in[1]);
  struct timespec delay = {us / 1000000, us % 1000000 * 1000};
  nanosleep(&delay, nullptr);
  kill(pid, sig);
  waitpid(pid, nullptr, 0);
}

long microsecondsSince(const struct timespec& start) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000000L + (now.tv_nsec - start.tv_nsec) / 1000;
}

// Killed at any moment of a run that replaces it, the PRF file is either
// the old one or the complete new one. SIGTERM and SIGINT leave nothing
// else; only SIGKILL, which no program can catch, may leave a temporary
// file of the pattern the manual names.
TEST(Files, AKillAtAnyMomentLeavesTheOldFileOrTheNewOne) {
  TempDir dir;
  writeFile(dir.file("demo.prt"), manyFonts());
  RunOptions opt(dir.path(), "");
  opt.noInput = true;
  opt.unsetEnv = {"PATH"};
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  ASSERT_EQ(runProgram(pendrelPath(), {"demo"}, opt).status, 0);
  const long runUs = microsecondsSince(start);
  const std::string fresh = readFile(dir.file("demo.prf"));
  const std::set<std::string> names = listing(dir.path());
  const std::string tempPrefix = ".demo.prf.";

  constexpr int kMoments = 40;
  for (int sig : {SIGTERM, SIGINT, SIGKILL}) {
    int replaced = 0, kept = 0, leftOver = 0;
    for (int i = 0; i <= kMoments; i++) {
      const long us = runUs * 5 / 4 * i / kMoments;
      writeFile(dir.file("demo.prf"), kOld);
      runKilled(dir, sig, us);
      SCOPED_TRACE(std::string(strsignal(sig)) + " after " + std::to_string(us) + " us");
      const std::string now = readFile(dir.file("demo.prf"));
      EXPECT_TRUE(now == kOld || now == fresh);
      (now == fresh ? replaced : kept)++;
      for (const std::string& name : listing(dir.path())) {
        if (names.count(name)) continue;
        bool temp = name.size() == tempPrefix.size() + 6 && name.compare(0, tempPrefix.size(), tempPrefix) == 0;
        EXPECT_TRUE(sig == SIGKILL && temp) << "left behind: " << name;
        std::remove(dir.file(name).c_str());
        leftOver++;
      }
    }
    std::cout << strsignal(sig) << ": old file kept " << kept << " times, replaced " << replaced
              << " times, " << leftOver << " temporary files left\n";
  }
}

}  // namespace
