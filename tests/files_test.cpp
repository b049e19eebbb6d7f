// What the conversions do to the files a user has: a run that fails leaves
// them as they were, links and modes survive a replacement, FIFOs and
// devices get their bytes once, and the input is read once, whole and
// bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/support/prf_builder.h"

namespace {

const char kOld[] = "the user's own PRF file";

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
       "y", 1, "Expecting an integer\njust before: x\n", unchanged},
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
       "", 1, "Expecting an integer\njust before: ", unchanged},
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
            "PRD file name>Can't read demo.prd: Input/output error\n");
}

// Killed at any moment of a run that replaces it, the PRF file is either
// the old one or the complete new one, and nothing else is left.
TEST(Files, AKillAtAnyMomentLeavesTheOldFileOrTheNewOne) {
  TempDir dir;
  writeFile(dir.file("demo.prt"), manyFonts());
  RunOptions opt(dir.path(), "");
  opt.noInput = true;
  opt.unsetEnv = {"PATH"};
  ASSERT_EQ(runProgram(pendrelPath(), {"demo"}, opt).status, 0);
  const std::string fresh = readFile(dir.file("demo.prf"));
  const std::set<std::string> names = listing(dir.path());

  int replaced = 0, kept = 0;
  for (int us = 0; us < 12000; us += 300) {
    writeFile(dir.file("demo.prf"), kOld);
    RunOptions kill(dir.path(), "y");
    kill.unsetEnv = {"PATH"};
    kill.killAfterUs = us;
    RunResult r = runProgram(pendrelPath(), {"demo"}, kill);
    std::string now = readFile(dir.file("demo.prf"));
    SCOPED_TRACE("killed after " + std::to_string(us) + " us, status " + std::to_string(r.status));
    EXPECT_TRUE(now == kOld || now == fresh);
    EXPECT_EQ(listing(dir.path()), names);
    (now == fresh ? replaced : kept)++;
  }
  std::cout << "old file kept " << kept << " times, replaced " << replaced << " times\n";
}

}  // namespace
