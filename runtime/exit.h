// Ending the program. Every end, normal or fatal, goes through programExit:
// it runs the registered steps (writing out and closing what is open), then
// the cleanups (giving the terminal back, removing unfinished files), then
// exits. A fatal signal runs the cleanups alone. Tests and fuzz harnesses
// install a hook that takes over the final step (it must not return: throw
// or jump out instead).
#pragma once

using ExitHook = void (*)(int status);

// Steps of a normal or fatal end, latest first; they may use stdio.
void exitAddStep(void (*fn)());

// Cleanups, latest first, after the steps; they also run when a signal ends
// the program, so they must be async-signal-safe and may run more than once.
void exitAddCleanup(void (*fn)());

// Runs the cleanups; async-signal-safe.
void exitRunCleanups();

// Replaces the process exit; nullptr restores it.
void setExitHook(ExitHook hook);

[[noreturn]] void programExit(int status);
