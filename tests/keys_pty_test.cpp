// The key layer on a real terminal: keys arrive one at a time with the
// terminal's echo off, Enter is a carriage return, and the saved terminal
// settings come back however the program ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/harness.h"

namespace {

class PtyRun {
 public:
  PtyRun(const TempDir& dir, const std::vector<std::string>& args) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    std::string slaveName = ptsname(master_);
    slave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int fd = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      unsetenv("PATH");
      std::vector<char*> argv;
      std::string prog = pendrelPath();
      argv.push_back(&prog[0]);
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(prog.c_str(), argv.data());
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  // Reads until the output seen so far ends with text, or times out.
  bool waitFor(const std::string& text, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out_.find(text, mark_) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, (int)left.count()) <= 0) continue;
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      out_.append(buf, (size_t)n);
    }
    mark_ = out_.find(text, mark_) + text.size();
    return true;
  }

  // Everything seen after the last match, up to the current one.
  std::size_t mark() const { return mark_; }
  std::string seenSince(std::size_t from) const { return out_.substr(from, mark_ - from); }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), (ssize_t)keys.size());
  }

  struct termios settings() {
    struct termios t;
    tcgetattr(slave_, &t);
    return t;
  }

  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string out_;
  std::size_t mark_ = 0;
};

const char kPrompt[] = "Can't open file missing.prt; try another name>";

TEST(KeysOnATerminal, OneAtATimeWithoutTheTerminalsEcho) {
  TempDir dir;
  PtyRun run(dir, {"missing"});
  struct termios before = run.settings();
  ASSERT_TRUE(before.c_lflag & ICANON);
  ASSERT_TRUE(run.waitFor(kPrompt));
  struct termios during = run.settings();
  EXPECT_FALSE(during.c_lflag & ICANON);
  EXPECT_FALSE(during.c_lflag & ECHO);
  EXPECT_TRUE(during.c_lflag & ISIG);

  // A key without Enter arrives at once, echoed by the program alone.
  std::size_t start = run.mark();
  run.type("x");
  ASSERT_TRUE(run.waitFor("x"));
  run.type("\x7f");
  ASSERT_TRUE(run.waitFor("\b \b"));
  // Enter is the carriage return alone: the line ends, the prompt comes back.
  run.type("zz\r");
  ASSERT_TRUE(run.waitFor("Can't open file zz; try another name>"));
  // Each key once (the terminal's echo is off); the terminal itself turns
  // the program's line feed into CR LF.
  EXPECT_EQ(run.seenSince(start), "x\b \bzz\r\r\r\nCan't open file zz; try another name>");

  run.type("\x03");  // Ctrl-C
  EXPECT_EQ(run.wait(), 130);
  struct termios after = run.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(KeysOnATerminal, SettingsRestoredAtANormalEnd) {
  TempDir dir;
  writeFile(dir.file("demo.prt"), "\"Demo\" 0");
  PtyRun run(dir, {"missing"});
  struct termios before = run.settings();
  ASSERT_TRUE(run.waitFor(kPrompt));
  run.type("demo.prt\r");
  EXPECT_EQ(run.wait(), 0);
  EXPECT_TRUE(fileExists(dir.file("missing.prf")));
  struct termios after = run.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

}  // namespace
