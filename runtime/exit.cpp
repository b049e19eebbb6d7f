#include "runtime/exit.h"

#include <cstdlib>

#include "runtime/signals.h"

namespace {
constexpr int kMaxSteps = 8;

struct Exit {
  void (*steps[kMaxSteps])();
  int count;
  ExitHook hook;
};

Exit ending;
}  // namespace

void exitAddStep(void (*fn)()) {
  for (int i = 0; i < ending.count; i++)
    if (ending.steps[i] == fn) return;
  if (ending.count >= kMaxSteps) std::abort();  // a fixed set of owners
  ending.steps[ending.count++] = fn;
}

void setExitHook(ExitHook hook) { ending.hook = hook; }

void programExit(int status) {
  for (int i = ending.count - 1; i >= 0; i--) ending.steps[i]();
  signalsRunCleanups();
  if (ending.hook) {
    ending.hook(status);
    std::abort();  // a hook that returns has broken its contract
  }
  std::exit(status);
}
