#include "runtime/signals.h"

#include <unistd.h>

#include <cstdlib>

namespace {
constexpr int kMaxCleanups = 8;

struct Cleanups {
  void (*fn[kMaxCleanups])();
  volatile sig_atomic_t count;
};

// The ending signals: blocked outside the waits, and let through inside
// them (waitMask), where the handler notes the first that came. The
// handlers go in at the first wait: until then a signal can only be taken
// by the checks (sigtimedwait), and most runs never wait, so they are
// spared some fifty system calls at the start.
struct Ending {
  volatile sig_atomic_t pending;
  bool started;  // signalsStart ran: the signals of set are blocked
  bool caught;   // the handlers are in; set holds only the signals they catch
  sigset_t set;
  sigset_t startMask;  // the mask the program started with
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
bool startedIgnored(int sig) {
  struct sigaction was;
  return sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN;
}

// Installs the handlers of the ending signals, at the first wait. One the
// program was started with ignored stays ignored, which discards it if it
// came meanwhile, and leaves the mask as it was at the start.
void catchEnding() {
  ending.caught = true;
  sigset_t ignored;
  sigemptyset(&ignored);
  for (int sig = 1; sig < NSIG; sig++) {
    if (sigismember(&ending.set, sig) != 1) continue;
    struct sigaction sa = {}, was;
    sa.sa_handler = onEnding;  // no SA_RESTART: a blocked call returns EINTR
    if (install(sig, sa, &was)) continue;
    sigdelset(&ending.set, sig);
    if (sigismember(&ending.startMask, sig) != 1) sigaddset(&ignored, sig);
  }
  sigprocmask(SIG_UNBLOCK, &ignored, nullptr);
  // Inside the waits the mask is the one the program started with, less
  // the signals caught.
  ending.waitMask = ending.startMask;
  for (int sig = 1; sig < NSIG; sig++)
    if (sigismember(&ending.set, sig) == 1) sigdelset(&ending.waitMask, sig);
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
  // The crash handlers go in while the signals wait; one the program was
  // started with ignored is set back to ignored before it could be taken.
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

  // Every ending signal waits, the ignored ones too until the handlers go
  // in: one of those that came meanwhile is passed over by the checks.
  sigemptyset(&ending.set);
  for (int sig : kEndingSignals) sigaddset(&ending.set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) sigaddset(&ending.set, sig);
  ending.startMask = started;
  ending.caught = false;
  ending.started = true;
  sigset_t now = started;
  for (int sig = 1; sig < NSIG; sig++)
    if (sigismember(&ending.set, sig) == 1) sigaddset(&now, sig);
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
  if (!ending.started) return 0;
  struct timespec none = {0, 0};
  for (;;) {
    int sig = sigtimedwait(&ending.set, nullptr, &none);
    if (sig <= 0) return 0;
    // Before the handlers go in, the action is still the one the program
    // started with.
    if (ending.caught || !startedIgnored(sig)) return sig;
  }
}

const sigset_t* signalsWaitMask() {
  if (!ending.started) return nullptr;
  if (!ending.caught) catchEnding();
  return sigisemptyset(&ending.set) ? nullptr : &ending.waitMask;
}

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
