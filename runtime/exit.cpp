#include "runtime/exit.h"

#include <unistd.h>

#include <cstdlib>

#include "runtime/signals.h"

namespace {
constexpr int kMaxSteps = 8;

// The steps of an end: every end of the program, by a signal too, runs
// them.
struct Exit {
  void (*steps[kMaxSteps])();
  int count;
  bool running;
  bool failed;  // a step could not undo what the run did
};

Exit ending;

[[noreturn]] void end(int status, int sig) {
  ending.running = true;
  for (int i = ending.count - 1; i >= 0; i--) ending.steps[i]();
  signalsRunCleanups();
  if (!sig) sig = signalsTakeEnding();  // one that came during the steps
  if (ending.failed) {
    sig = 0;
    status = 1;
  }
  ending.failed = false;
  ending.running = false;
  if (!sig) std::exit(status);
  signalsRaiseDefault(sig);
  _exit(128 + sig);  // only if the signal could not end the program
}
}  // namespace

void exitAddStep(void (*fn)()) {
  for (int i = 0; i < ending.count; i++)
    if (ending.steps[i] == fn) return;
  if (ending.count >= kMaxSteps) std::abort();  // a fixed set of owners
  ending.steps[ending.count++] = fn;
}

void programExit(int status) { end(status, signalsTakeEnding()); }

void programEndBySignal(int sig) { end(0, sig); }

bool programExiting() { return ending.running; }

void programEndAsFailure() {
  if (ending.running) ending.failed = true;
}
