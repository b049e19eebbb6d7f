#include "runtime/signals.h"

#include <unistd.h>

#include <cstdlib>

namespace {
constexpr int kMaxCleanups = 8;

struct Cleanups {
  void (*fn[kMaxCleanups])();
  volatile sig_atomic_t count;
};

// The break key: caught and kept blocked outside the waits; waitMask is
// the mask inside them.
struct Break {
  volatile sig_atomic_t pending;
  bool blocked;
  sigset_t set;
  sigset_t waitMask;
};

Cleanups cleanups;
Break breakKey;

// Signals that end the program; each is raised again after the cleanups.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

sigset_t endingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  return set;
}

void onBreak(int) { breakKey.pending = 1; }

void onEnding(int sig) {
  signalsRunCleanups();
  signalsRaiseDefault(sig);
  _exit(128 + sig);  // only if the signal could not end the program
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
  sigset_t caught = endingSet(), started;
  sigaddset(&caught, SIGINT);
  sigprocmask(SIG_BLOCK, &caught, &started);
  struct sigaction sa = {}, was;
  sigfillset(&sa.sa_mask);  // no handler interrupts another
  sa.sa_flags = 0;          // no SA_RESTART: a blocked call returns EINTR
  sa.sa_handler = onBreak;
  bool installed = sigaction(SIGINT, &sa, &was) == 0;
  bool breakCaught = installed && was.sa_handler != SIG_IGN;
  if (installed && !breakCaught) sigaction(SIGINT, &was, nullptr);
  sa.sa_handler = onEnding;
  for (int sig : kEndingSignals)
    if (sigaction(sig, &sa, &was) == 0 && was.sa_handler == SIG_IGN) sigaction(sig, &was, nullptr);
  // The break stays blocked outside the waits; inside them the mask is the
  // one the program started with, less SIGINT.
  breakKey.waitMask = started;
  sigdelset(&breakKey.waitMask, SIGINT);
  sigset_t now = started;
  if (breakCaught) {
    sigemptyset(&breakKey.set);
    sigaddset(&breakKey.set, SIGINT);
    sigaddset(&now, SIGINT);
    breakKey.blocked = true;
  }
  sigprocmask(SIG_SETMASK, &now, nullptr);
  // A write past the file-size limit fails with EFBIG and is reported as
  // the write error it is, instead of ending the program unannounced.
  signal(SIGXFSZ, SIG_IGN);
}

void signalsHold() {
  sigset_t set = endingSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void signalsRelease() {
  sigset_t set = endingSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool signalsTakeBreak() {
  if (breakKey.pending) {
    breakKey.pending = 0;
    return true;
  }
  if (!breakKey.blocked) return false;
  sigset_t pending;
  if (sigpending(&pending) != 0 || !sigismember(&pending, SIGINT)) return false;
  struct timespec none = {0, 0};
  sigtimedwait(&breakKey.set, nullptr, &none);  // taken, so a test's next run starts clean
  return true;
}

const sigset_t* signalsWaitMask() { return breakKey.blocked ? &breakKey.waitMask : nullptr; }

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
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
}
