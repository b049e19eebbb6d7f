#include "runtime/exit.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/stream.h"
#include "runtime/term.h"

namespace {
constexpr int kMaxCleanups = 8;
void (*cleanups[kMaxCleanups])();
int cleanupCount = 0;
ExitHook exitHook = nullptr;
}  // namespace

void exitAddCleanup(void (*fn)()) {
  for (int i = 0; i < cleanupCount; i++)
    if (cleanups[i] == fn) return;
  if (cleanupCount < kMaxCleanups) cleanups[cleanupCount++] = fn;
}

void setExitHook(ExitHook hook) { exitHook = hook; }

void programExit(int status) {
  termFlush();
  streamCloseAll();
  for (int i = cleanupCount - 1; i >= 0; i--) cleanups[i]();
  if (exitHook) {
    exitHook(status);
    std::abort();  // a hook that returns has broken its contract
  }
  std::exit(status);
}
