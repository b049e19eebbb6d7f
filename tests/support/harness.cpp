/*
 * Starts a built program in a child process, feeds it input and collects its standard output and
 * exit status under a time limit. The constructor sets up pipes and up to two children, the
 * program and a feeder for its input. readSome is the one place that reads output and enforces the
 * deadline; waitFor and finish both loop on it and share the text gathered so far. finish drains
 * the output before it reaps the program, and the destructor kills whatever is left.
 */
#include "tests/support/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/support/exec.h"

std::string pendrelPath() { return PENDREL_PATH; }
std::string tavletPath() { return TAVLET_PATH; }
std::string buildDir() { return BUILD_DIR; }
std::string sourceDir() { return SOURCE_DIR; }

// An absent input means /dev/null, while an empty string means a pipe that is at its end at once.
// Any cwd and input already in opt are overwritten.
RunOptions pendrelOptions(const std::string& dir, std::optional<std::string> input,
                          RunOptions opt) {
  opt.cwd = dir;
  opt.noInput = !input;
  opt.input = input ? *input : std::string();
  bool pathSet = false;
  for (auto& kv : opt.env) pathSet = pathSet || kv.first == "PATH";
  // An inherited PATH could lead the program to a profile on the machine, so it is dropped unless
  // the test sets its own.
  if (!pathSet) opt.unsetEnv.push_back("PATH");
  return opt;
}

RunResult runPendrel(const std::string& dir, const std::vector<std::string>& args,
                     std::optional<std::string> input, RunOptions opt) {
  return runProgram(pendrelPath(), args, pendrelOptions(dir, std::move(input), std::move(opt)));
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const RunOptions& opt)
    : deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(opt.timeoutSeconds)) {
  int inPipe[2], outPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0) std::abort();
  pid_ = fork();
  if (pid_ == 0) {
    if (opt.noInput) {
      int fd = open("/dev/null", O_RDONLY);
      dup2(fd, 0);
    } else {
      dup2(inPipe[0], 0);
    }
    dup2(outPipe[1], 1);
    // Runs side by side hold none of each other's pipes or connections.
    close_range(3, ~0U, 0);
    if (chdir(opt.cwd.c_str()) != 0) _exit(127);
    // A negative limit means none. The limit survives exec, so it binds the program itself.
    if (opt.fileSizeLimit >= 0) {
      struct rlimit limit = {(rlim_t)opt.fileSizeLimit, (rlim_t)opt.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    unsetenv("CUPS_SERVER");  // set by execProgram unless the test sets it
    // Removal comes before setting, so a name in both lists ends up set.
    for (auto& name : opt.unsetEnv) unsetenv(name.c_str());
    for (auto& kv : opt.env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    if (opt.under.empty()) execProgram(program, args);
    // The wrapper's own arguments come first: under {a, b} with program p and args {x} runs a b p
    // x.
    std::vector<std::string> wrapped(opt.under.begin() + 1, opt.under.end());
    wrapped.push_back(program);
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    execProgram(opt.under[0], wrapped);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  // Feed the input from a child of our own so a program that stops reading
  // early cannot block us.
  signal(SIGPIPE, SIG_IGN);
  // Without a fork here feeder_ must already be nonzero, or the parent would enter the child's
  // branch below.
  if (!opt.input.empty() && !opt.noInput) feeder_ = fork();
  if (feeder_ == 0) {
    dup2(inPipe[1], 3);
    close_range(4, ~0U, 0);
    size_t done = 0;
    while (done < opt.input.size()) {
      ssize_t n = write(3, opt.input.data() + done, opt.input.size() - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    _exit(0);
  }
  // While the parent held this end open, the program would never see the end of its input.
  close(inPipe[1]);
  out_ = outPipe[0];
}

// A reaped pid may belong to another process by now, so it is signalled only while unreaped. The
// feeder may still be blocked on a full pipe, hence the kill before the wait.
StartedProgram::~StartedProgram() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (feeder_ > 0) {
    kill(feeder_, SIGKILL);
    waitpid(feeder_, nullptr, 0);
  }
  close(out_);
}

// True means the output has not ended, even if nothing arrived within ms. Past the deadline the
// program is killed, but reading goes on until end of file so that output already in the pipe is
// kept.
bool StartedProgram::readSome(int ms) {
  if (ended_) return false;
  auto now = std::chrono::steady_clock::now();
  if (!killed_ && now >= deadline_) {
    kill(pid_, SIGKILL);
    killed_ = true;
  }
  if (!killed_) {
    // The cast truncates, so 0.4 ms left would become 0 and make poll spin; adding 1 makes it wait
    // 1 ms.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now).count() + 1;
    if (left < ms) ms = (int)left;
  }
  struct pollfd p = {out_, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return true;
  char buf[65536];
  ssize_t n = read(out_, buf, sizeof buf);
  if (n > 0) {
    seen_.append(buf, (size_t)n);
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  ended_ = true;  // all writers gone
  return false;
}

// Counts from the start of all output so far, so times is a total and not a number of new matches.
// Matches may overlap: "aa" occurs twice in "aaa".
bool StartedProgram::waitFor(const std::string& text, int times) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    int n = 0;
    for (std::size_t at = seen_.find(text); at != std::string::npos; at = seen_.find(text, at + 1))
      n++;
    if (n >= times) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !readSome((int)left)) return false;
  }
}

RunResult StartedProgram::finish(long* writeCalls) {
  while (readSome(1000)) {
  }
  RunResult r{seen_, -1};
  siginfo_t info;
  // WNOWAIT leaves the ended child unreaped, so its /proc entry can still be read below; waitpid
  // then removes it.
  waitid(P_PID, pid_, &info, WEXITED | WNOWAIT);
  if (writeCalls) {
    *writeCalls = -1;
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    for (std::string word; io >> word;)
      if (word == "syscw:") io >> *writeCalls;
  }
  int wstatus = 0;
  waitpid(pid_, &wstatus, 0);
  reaped_ = true;
  // A death by signal is reported as the shell does, SIGKILL (9) giving 137; signaled tells it
  // from a plain exit with 137.
  if (WIFEXITED(wstatus))
    r.status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus))
    r.status = 128 + WTERMSIG(wstatus);
  r.signaled = WIFSIGNALED(wstatus);
  return r;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& opt) {
  StartedProgram p(program, args, opt);
  // The delay counts from the return of the constructor, not from the program's own start. The
  // child is not reaped before finish, so the pid is still its own.
  if (opt.killAfterUs >= 0) {
    usleep((useconds_t)opt.killAfterUs);
    kill(p.pid(), SIGTERM);
  }
  return p.finish();
}

std::string pendrelBanner(const std::string& modelAndPort) {
  return "Pendrel: Create printer description, version 2.0Laser (4.0)(" + modelAndPort + ")\n" +
         "A printer description utility of the Quillotype printing product.\n";
}

// The last line is the whole banner, whose first line here ends in "(4.0)(LaserJet)".
std::string noProfileHead() {
  return "Can't find the file 'quiltype.pro' in the DOS PATH: using defaults.\n"
         "Unknown printer type in the file quiltype.pro.  Assuming LaserJet.\n" +
         pendrelBanner("LaserJet");
}

const char kPendrelUsage[] =
    "Usage: pendrel prfname\n"
    "                 to make a prf file called prfname.prf\n"
    "                 from a text file called prfname.prt\n"
    "or:    pendrel prfname t\n"
    "                 to make a text file called prfname.prt\n"
    "                 from a prf file called prfname.prf\n"
    "or:    pendrel prfname list\n"
    "                 to make a listing on your printer\n"
    "                 summarizing the fonts in prfname.prf\n"
    "or:    pendrel prfname check\n"
    "                 to check prfname.prt (or prfname.prf) for mistakes\n";
