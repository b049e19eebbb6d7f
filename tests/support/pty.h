// Test support: a program run on a pseudo-terminal the way a shell with job
// control runs it. A session leader owns the terminal; the program runs in
// a process group of its own, in the foreground, so the terminal's keys
// (Ctrl-C, Ctrl-\, Ctrl-Z) reach it as signals and it can be stopped.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/exec.h"

struct PtyOptions {
  PtyOptions(std::string dir) : cwd(std::move(dir)) {}  // NOLINT: brace-initialised from a path
  std::string cwd;
  bool stdoutToPipe = false;  // standard output a pipe instead of the terminal
  std::vector<int> ignored;  // signals ignored at start (a script's background job, nohup)
  std::vector<std::pair<std::string, std::string>> env;
};

class PtyRun {
 public:
  PtyRun(const std::string& program, const std::vector<std::string>& args,
         const PtyOptions& opt) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    std::string slaveName = ptsname(master_);
    slave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    tcgetattr(slave_, &initial_);
    int pidPipe[2], outPipe[2], statusPipe[2];
    if (pipe(pidPipe) != 0 || pipe(outPipe) != 0 || pipe(statusPipe) != 0) std::abort();
    leader_ = fork();
    if (leader_ == 0) {
      close(pidPipe[0]);
      close(outPipe[0]);
      close(statusPipe[0]);
      setsid();
      int tty = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
      pid_t job = fork();
      if (job == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(tty, getpid());
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; sig++) signal(sig, SIG_DFL);
        for (int sig : opt.ignored) signal(sig, SIG_IGN);
        struct rlimit noCore = {0, 0};  // a crash signal leaves no core file
        setrlimit(RLIMIT_CORE, &noCore);
        dup2(tty, 0);
        dup2(opt.stdoutToPipe ? outPipe[1] : tty, 1);
        dup2(tty, 2);
        if (chdir(opt.cwd.c_str()) != 0) _exit(127);
        unsetenv("PATH");
        unsetenv("CUPS_SERVER");
        for (auto& e : opt.env) setenv(e.first.c_str(), e.second.c_str(), 1);
        execProgram(program, args);
      }
      setpgid(job, job);
      if (write(pidPipe[1], &job, sizeof job) != (ssize_t)sizeof job) _exit(127);
      close(outPipe[1]);
      int status = 0;
      waitpid(job, &status, 0);
      if (write(statusPipe[1], &status, sizeof status) != (ssize_t)sizeof status) _exit(127);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(pidPipe[1]);
    close(outPipe[1]);
    close(statusPipe[1]);
    status_fd_ = statusPipe[0];
    if (read(pidPipe[0], &job_, sizeof job_) != (ssize_t)sizeof job_) job_ = -1;
    close(pidPipe[0]);
    out_fd_ = outPipe[0];
    if (opt.stdoutToPipe) out_ = &piped_;
  }
  ~PtyRun() {
    if (!reaped_) {
      if (job_ > 0) kill(job_, SIGKILL);
      kill(leader_, SIGKILL);
      waitpid(leader_, nullptr, 0);
    }
    close(master_);
    close(slave_);
    close(out_fd_);
    close(status_fd_);
  }

  pid_t job() const { return job_; }

  // Reads until the output seen since the last match holds text, or times out.
  // With stdout a pipe, "output" is the pipe; the terminal is drained too.
  bool waitFor(const std::string& text, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out_->find(text, mark_) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd p[2] = {{master_, POLLIN, 0}, {pipeDone_ ? -1 : out_fd_, POLLIN, 0}};
      if (poll(p, 2, (int)left.count()) <= 0) continue;
      char buf[4096];
      for (int i = 0; i < 2; i++) {
        if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = read(p[i].fd, buf, sizeof buf);
        if (n <= 0) {
          if (i == 0) return false;
          pipeDone_ = true;
          continue;
        }
        (i == 0 ? terminal_ : piped_).append(buf, (size_t)n);
      }
    }
    mark_ = out_->find(text, mark_) + text.size();
    return true;
  }

  std::size_t mark() const { return mark_; }
  std::string seenSince(std::size_t from) const { return out_->substr(from, mark_ - from); }
  const std::string& seen() const { return *out_; }

  void type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != (ssize_t)keys.size()) std::abort();
  }

  // The settings before the program started.
  const struct termios& initial() const { return initial_; }

  struct termios settings() const {
    struct termios t;
    tcgetattr(slave_, &t);
    return t;
  }

  // The program's state letter in /proc (R, S, T...), or 0.
  char state() const {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", (int)job_);
    std::FILE* f = std::fopen(path, "r");
    char letter = 0;
    if (f) {
      if (std::fscanf(f, "%*d (%*[^)]) %c", &letter) != 1) letter = 0;
      std::fclose(f);
    }
    return letter;
  }

  // True once the program has stopped (job control), within ms.
  bool waitStopped(int ms = 3000) const {
    for (int i = 0; i < ms / 10; i++) {
      if (state() == 'T') return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // True once the program waits in ppoll (where the runtime's waits are),
  // within ms; where the system call cannot be seen, once it sleeps.
  bool waitWaiting(int ms = 3000) const {
    char path[64];
    for (int i = 0; i < ms / 5; i++) {
      std::snprintf(path, sizeof path, "/proc/%d/syscall", (int)job_);
      long nr = -1;
      if (std::FILE* f = std::fopen(path, "r")) {
        if (std::fscanf(f, "%ld", &nr) != 1) nr = -1;
        std::fclose(f);
      }
      if (nr == SYS_ppoll || (nr < 0 && state() == 'S')) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The exit status, or 128 + the signal that ended it (signaled() then
  // tells which it was); -1 when it has not ended within ms (it is then
  // killed).
  int wait(int ms = 5000) {
    int status = 0;
    for (int i = 0; i < ms / 5; i++) {
      drain();
      pid_t r = waitpid(leader_, &status, WNOHANG);
      if (r == leader_) {
        reaped_ = true;
        drain();
        int job = 0;
        if (read(status_fd_, &job, sizeof job) == (ssize_t)sizeof job) signaled_ = WIFSIGNALED(job);
        return WEXITSTATUS(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

  // After wait(): the program was ended by a signal, not an exit.
  bool signaled() const { return signaled_; }

 private:
  // Keeps the terminal's buffer from filling while the program writes.
  void drain() {
    char buf[4096];
    for (int fd : {master_, out_fd_}) {
      struct pollfd p = {fd, POLLIN, 0};
      while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        (fd == master_ ? terminal_ : piped_).append(buf, (size_t)n);
      }
    }
  }

 public:
  const std::string& terminalText() const { return terminal_; }
  const std::string& pipedText() const { return piped_; }

 private:
  int master_ = -1, slave_ = -1, out_fd_ = -1, status_fd_ = -1;
  struct termios initial_;
  pid_t leader_ = -1, job_ = -1;
  bool reaped_ = false;
  bool signaled_ = false;
  bool pipeDone_ = false;
  std::string terminal_, piped_;
  std::string* out_ = &terminal_;  // what waitFor looks at
  std::size_t mark_ = 0;
};

inline std::string describe(const struct termios& t) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "i%x o%x c%x l%x min%d time%d", (unsigned)t.c_iflag,
                (unsigned)t.c_oflag, (unsigned)t.c_cflag, (unsigned)t.c_lflag, t.c_cc[VMIN],
                t.c_cc[VTIME]);
  return buf;
}

// Settings as `stty -g` compares them.
inline bool sameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
