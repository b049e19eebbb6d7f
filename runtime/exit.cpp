#include "runtime/exit.h"

#include <signal.h>

#include <cstdlib>

namespace {
constexpr int kMaxActions = 8;

struct Actions {
  void (*fn[kMaxActions])();
  volatile sig_atomic_t count;
};

Actions steps;
Actions cleanups;
ExitHook exitHook = nullptr;

void add(Actions* a, void (*fn)()) {
  for (int i = 0; i < a->count; i++)
    if (a->fn[i] == fn) return;
  if (a->count >= kMaxActions) std::abort();  // a fixed set of owners
  a->fn[a->count] = fn;
  a->count = a->count + 1;  // published after the slot, for a signal handler
}

void run(const Actions* a) {
  for (int i = a->count - 1; i >= 0; i--) a->fn[i]();
}
}  // namespace

void exitAddStep(void (*fn)()) { add(&steps, fn); }

void exitAddCleanup(void (*fn)()) { add(&cleanups, fn); }

void exitRunCleanups() { run(&cleanups); }

void setExitHook(ExitHook hook) { exitHook = hook; }

void programExit(int status) {
  run(&steps);
  run(&cleanups);
  if (exitHook) {
    exitHook(status);
    std::abort();  // a hook that returns has broken its contract
  }
  std::exit(status);
}
