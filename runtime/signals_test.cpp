#include "runtime/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/exit.h"
#include "runtime/wait.h"

namespace {

int marks = -1;  // where the child's step and cleanup say that they ran

constexpr int kCrashSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// The actions before any test started the signal handling (the default,
// or a sanitizer's), for a child that runs without it.
struct Before {
  Before() {
    for (int sig : kCrashSignals) sigaction(sig, nullptr, &action[sig]);
  }
  void restore() const {
    for (int sig : kCrashSignals) sigaction(sig, &action[sig], nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
  }
  struct sigaction action[NSIG];
};
const Before before;

void markStep() {
  if (write(marks, "s", 1) != 1) _exit(120);
}
void markCleanup() {
  if (write(marks, "c", 1) != 1) _exit(121);
}

struct Child {
  int status = -1;  // as waitpid gives it; -1 when it did not end in time
  std::string marks;
};

// Runs body in a child of its own, without a core file; the child is
// killed when it has not ended within 5 s.
template <typename Body>
Child inChild(Body body) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    marks = fds[1];
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    body();
    _exit(99);
  }
  close(fds[1]);
  Child c;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  c.status = status;
  char buf[64];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) c.marks.append(buf, (std::size_t)n);
  close(fds[0]);
  return c;
}

void touchNoAccessPage() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *(volatile char*)page = 1;
}

void readPastAFilesEnd() {
  int fd = memfd_create("empty", 0);
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  (void)*(volatile char*)page;
}

void breakpoint() {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("int3");  // the next instruction would run if the handler returned
#else
  raise(SIGTRAP);
#endif
}

void divideByZero() {
#if defined(__x86_64__)
  asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx",
               "edx");
#else
  raise(SIGFPE);
#endif
}

// A fault ends the program by the signal it ends a program without
// handlers by, after the cleanups, and never runs again in a loop.
TEST(CrashSignals, FaultsRunTheCleanupsAndEndAtOnce) {
  struct Row {
    const char* what;
    void (*fault)();
  };
  const Row rows[] = {
      {"no access", touchNoAccessPage},
      {"past a file's end", readPastAFilesEnd},
      {"illegal instruction", [] { __builtin_trap(); }},
      {"breakpoint", breakpoint},
      {"division by zero", divideByZero},
      {"abort", [] { std::abort(); }},
      {"bad system call", [] { raise(SIGSYS); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Child bare = inChild([&] {
      before.restore();
      row.fault();
    });
    ASSERT_TRUE(bare.status >= 0 && WIFSIGNALED(bare.status));
    Child handled = inChild([&] {
      signalsStart();
      signalsAddCleanup(markCleanup);
      row.fault();
    });
    ASSERT_GE(handled.status, 0) << "did not end";
    EXPECT_TRUE(WIFSIGNALED(handled.status));
    EXPECT_EQ(WTERMSIG(handled.status), WTERMSIG(bare.status));
    EXPECT_NE(handled.marks.find('c'), std::string::npos);
  }
}

// Sent by another process, the crash signals are not held back outside the
// waits: each ends the program where it is.
TEST(CrashSignals, SentOnesEndTheProgramWhereItIs) {
  for (int sig : kCrashSignals) {
    SCOPED_TRACE(strsignal(sig));
    Child c = inChild([&] {
      signalsStart();
      signalsAddCleanup(markCleanup);
      kill(getpid(), sig);
      pause();
    });
    ASSERT_GE(c.status, 0) << "did not end";
    EXPECT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == sig);
    EXPECT_EQ(c.marks, "c");
  }
}

// An ending signal that came during a computation waits for the end of
// the program, and then ends it after the steps and the cleanups; one
// ignored at the start changes nothing.
// One ignored at the start stays ignored, whether it came before the first
// wait (which installs the handlers) or after it.
TEST(EndingSignals, OneThatCameMeanwhileEndsTheProgramAtItsEnd) {
  for (bool ignored : {false, true})
    for (int waits : {0, 1, 2}) {  // before the signal, after it
      SCOPED_TRACE((ignored ? "ignored at the start, " : "caught, ") + std::to_string(waits));
      Child c = inChild([&] {
        if (ignored) signal(SIGTERM, SIG_IGN);
        signalsStart();
        exitAddStep(markStep);
        signalsAddCleanup(markCleanup);
        if (waits == 1) waitPause(1);
        kill(getpid(), SIGTERM);
        if (waits == 2) waitPause(1);
        if (!ignored && waits == 2) _exit(98);  // the wait ends the program
        programExit(3);
      });
      EXPECT_EQ(c.marks, "sc");
      if (ignored)
        EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 3);
      else
        EXPECT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGTERM);
    }
}

}  // namespace
