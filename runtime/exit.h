// Ending the program. Every end, normal or fatal, goes through programExit:
// it runs the registered steps (writing out and closing what is open), then
// the signal-safe cleanups (runtime/signals.h: giving the terminal back,
// removing unfinished files), then exits. Tests and fuzz harnesses install
// a hook that takes over the final step (it must not return: throw or jump
// out instead).
#pragma once

using ExitHook = void (*)(int status);

// Steps of a normal or fatal end, latest first; they may use stdio.
void exitAddStep(void (*fn)());

// Replaces the process exit; nullptr restores it.
void setExitHook(ExitHook hook);

[[noreturn]] void programExit(int status);
