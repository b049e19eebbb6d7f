#include "runtime/signals.h"

#include <unistd.h>

#include <cstdlib>

namespace {
constexpr int kMaxCleanups = 8;

struct Cleanups {
  void (*fn[kMaxCleanups])();
  volatile sig_atomic_t count;
};

// The ending signals: caught, blocked outside the waits, and let through
// inside them (waitMask), where the handler notes the first that came.
struct Ending {
  volatile sig_atomic_t pending;
  bool caught;
  sigset_t set;
  sigset_t waitMask;
};

// Signals that end the program when their default action runs, and that
// the program takes at its waits; the real-time signals join them at the
// start. SIGXFSZ is not one of them: it stays ignored, so that a write past
// the file-size limit fails with EFBIG and is reported as the write error
// it is.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Faults, and the signals that stand for them: the handler does only the
// signal-safe cleanups and ends the program at once.
constexpr int kCrashSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
constexpr int kCrashCount = sizeof kCrashSignals / sizeof kCrashSignals[0];

struct Crash {
  sigset_t set;
  struct sigaction previous[kCrashCount];  // a sanitizer's handler, or the default
};

// A stack for the crash handler, so that it runs after a stack overflow too.
constexpr std::size_t kCrashStackBytes = 64 * 1024;
alignas(16) char crashStack[kCrashStackBytes];

// What the handlers reach: the crash handler runs the cleanups and hands
// a fault on to the action that was there before; the handler of the
// ending signals notes the one that came.
Cleanups cleanups;
Ending ending;
Crash crash;

void onEnding(int sig) {
  if (!ending.pending) ending.pending = sig;
}

// Raises sig with it let through, so that its action runs now.
void raiseUnblocked(int sig) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
}

// A fault goes on to the handler that was there before (the default
// action, or a sanitizer that reports it); one that another process sent
// meets the default action. A handler that survived the fault leaves it
// to the default action when the faulting instruction runs again, so
// nothing loops.
void onCrash(int sig, siginfo_t* info, void*) {
  signalsRunCleanups();
  bool fault = info && info->si_code > 0;  // sent ones have SI_USER, SI_TKILL, SI_QUEUE
  for (int i = 0; i < kCrashCount; i++)
    if (kCrashSignals[i] == sig) {
      if (fault)
        sigaction(sig, &crash.previous[i], nullptr);
      else
        signal(sig, SIG_DFL);
    }
  raiseUnblocked(sig);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Installs sa for sig unless sig was ignored; true when it is installed,
// with the action it replaced in *was.
bool install(int sig, struct sigaction sa, struct sigaction* was) {
  sigfillset(&sa.sa_mask);  // no handler interrupts another
  if (sigaction(sig, &sa, was) != 0) return false;
  if (was->sa_handler != SIG_IGN) return true;
  sigaction(sig, was, nullptr);
  return false;
}
}  // namespace

void signalsAddCleanup(void (*fn)()) {
  for (int i = 0; i < cleanups.count; i++)
    if (cleanups.fn[i] == fn) return;
  if (cleanups.count >= kMaxCleanups) std::abort();  // a fixed set of owners
  cleanups.fn[cleanups.count] = fn;
  cleanups.count = cleanups.count + 1;  // published after the slot, for a handler
}

void signalsRunCleanups() {
  for (int i = cleanups.count - 1; i >= 0; i--) cleanups.fn[i]();
}

void signalsStart() {
  // The handlers go in while the signals wait; one the program was started
  // with ignored is set back to ignored before it could be taken (which
  // discards it if it came meanwhile).
  sigset_t all, started;
  sigemptyset(&all);
  for (int sig : kEndingSignals) sigaddset(&all, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) sigaddset(&all, sig);
  for (int sig : kCrashSignals) sigaddset(&all, sig);
  sigprocmask(SIG_BLOCK, &all, &started);

  // One that a sanitizer set up is kept.
  stack_t stack = {};
  if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE)) {
    stack.ss_sp = crashStack;
    stack.ss_size = sizeof crashStack;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
  }
  sigemptyset(&crash.set);
  struct sigaction onFault = {};
  onFault.sa_sigaction = onCrash;
  onFault.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (int i = 0; i < kCrashCount; i++) {
    int sig = kCrashSignals[i];
    struct sigaction was;
    if (!install(sig, onFault, &was)) continue;
    // A second start keeps the handler found at the first.
    if (!(was.sa_flags & SA_SIGINFO) || was.sa_sigaction != onCrash) crash.previous[i] = was;
    sigaddset(&crash.set, sig);
  }

  sigemptyset(&ending.set);
  auto catchEnding = [](int sig) {
    struct sigaction sa = {}, was;
    sa.sa_handler = onEnding;  // no SA_RESTART: a blocked call returns EINTR
    if (install(sig, sa, &was)) sigaddset(&ending.set, sig);
  };
  for (int sig : kEndingSignals) catchEnding(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) catchEnding(sig);
  ending.caught = !sigisemptyset(&ending.set);

  // The ending signals stay blocked outside the waits; inside them the mask
  // is the one the program started with, less those.
  ending.waitMask = started;
  sigset_t now = started;
  for (int sig = 1; sig < NSIG; sig++) {
    if (sigismember(&ending.set, sig) != 1) continue;
    sigdelset(&ending.waitMask, sig);
    sigaddset(&now, sig);
  }
  sigprocmask(SIG_SETMASK, &now, nullptr);
  signal(SIGXFSZ, SIG_IGN);
}

namespace {
// Holds nest: a step that holds the signals inside another's held step
// leaves them held when it is done.
int holdDepth;
}  // namespace

void signalsHold() {
  if (holdDepth++ == 0) sigprocmask(SIG_BLOCK, &crash.set, nullptr);
}

void signalsRelease() {
  if (holdDepth > 0 && --holdDepth == 0) sigprocmask(SIG_UNBLOCK, &crash.set, nullptr);
}

int signalsTakeEnding() {
  if (ending.pending) {
    int sig = ending.pending;
    ending.pending = 0;
    return sig;
  }
  if (!ending.caught) return 0;
  struct timespec none = {0, 0};
  int sig = sigtimedwait(&ending.set, nullptr, &none);
  return sig > 0 ? sig : 0;
}

const sigset_t* signalsWaitMask() { return ending.caught ? &ending.waitMask : nullptr; }

void signalsCatch(int sig, void (*handler)(int)) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(sig, &sa, nullptr);
}

void signalsRaiseDefault(int sig) {
  signal(sig, SIG_DFL);
  raiseUnblocked(sig);
}
