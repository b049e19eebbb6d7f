/*
 * Runs a program in a forked child and collects its output and exit status. A pipe carries the
 * program's output back, and a second child writes the input while the parent reads, so neither
 * direction can stall the other. The parent polls until the output pipe reports end of file, then
 * reaps both children. The remaining functions supply program paths and expected banner text.
 */
#include "tests/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "tests/support/exec.h"

#ifndef PENDREL_PATH
#define PENDREL_PATH "pendrel"
#endif
#ifndef TAVLET_PATH
#define TAVLET_PATH "tavlet"
#endif

std::string pendrelPath() { return PENDREL_PATH; }
std::string tavletPath() { return TAVLET_PATH; }

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& opt) {
  int inPipe[2], outPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    if (opt.noInput) {
      int fd = open("/dev/null", O_RDONLY);
      dup2(fd, 0);
    } else {
      dup2(inPipe[0], 0);
    }
    dup2(outPipe[1], 1);
    // Once duplicated, the originals must go: a program holding its own copy of the input's write
    // end would never see end of file.
    close(inPipe[0]);
    close(inPipe[1]);
    close(outPipe[0]);
    close(outPipe[1]);
    if (chdir(opt.cwd.c_str()) != 0) _exit(127);
    if (opt.fileSizeLimit >= 0) {
      struct rlimit limit = {(rlim_t)opt.fileSizeLimit, (rlim_t)opt.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    unsetenv("CUPS_SERVER");  // set by execProgram unless the test sets it
    // Removal comes first, so a name in both lists ends up set.
    for (auto& name : opt.unsetEnv) unsetenv(name.c_str());
    for (auto& kv : opt.env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    execProgram(program, args);
  }
  close(inPipe[0]);
  // Closed before the feeder is forked, so neither process keeps a write end that would hold off
  // end of file.
  close(outPipe[1]);
  // Feed the input from a child of our own so a program that stops reading
  // early cannot block us.
  signal(SIGPIPE, SIG_IGN);
  pid_t feeder = fork();
  if (feeder == 0) {
    close(outPipe[0]);
    size_t done = 0;
    while (done < opt.input.size()) {
      ssize_t n = write(inPipe[1], opt.input.data() + done, opt.input.size() - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    _exit(0);
  }
  close(inPipe[1]);

  if (opt.killAfterUs >= 0) {
    usleep((useconds_t)opt.killAfterUs);
    kill(pid, SIGTERM);
  }
  RunResult r{std::string(), -1};
  // Non-blocking, so a silent program cannot keep the loop from checking the deadline.
  fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
  time_t deadline = time(nullptr) + opt.timeoutSeconds;
  bool killed = false;
  int wstatus = 0;
  bool exited = false;
  char buf[65536];
  for (;;) {
    ssize_t n = read(outPipe[0], buf, sizeof buf);
    if (n > 0) {
      r.out.append(buf, (size_t)n);
      continue;
    }
    if (n == 0) break;  // all writers gone
    if (!exited && waitpid(pid, &wstatus, WNOHANG) == pid) exited = true;
    // Whole seconds compared with > mean a limit of 20 fires between 20 and 21 seconds.
    if (!killed && time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      killed = true;
    }
    usleep(2000);
  }
  if (!exited) waitpid(pid, &wstatus, 0);
  kill(feeder, SIGKILL);
  waitpid(feeder, nullptr, 0);
  close(outPipe[0]);
  // A program ended by SIGKILL (9) gives 137.
  if (WIFEXITED(wstatus))
    r.status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus))
    r.status = 128 + WTERMSIG(wstatus);
  return r;
}

std::string pendrelBanner(const std::string& modelAndPort) {
  return "Pendrel: Create printer description, version 2.0Laser (4.0)(" + modelAndPort + ")\n" +
         "A printer description utility of the Quillotype printing product.\n";
}

std::string noProfileHead() {
  return "Can't find the file 'quiltype.pro' in the DOS PATH: using defaults.\n"
         "Unknown printer type in the file quiltype.pro.  Assuming LaserJet.\n" +
         pendrelBanner("LaserJet");
}
