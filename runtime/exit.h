// Ending the program. Every end, normal or fatal, goes through programExit,
// which writes out and closes every open stream, restores the terminal and
// then exits. Tests and fuzz harnesses install a hook that takes over the
// final step (it must not return: throw or jump out instead).
#pragma once

using ExitHook = void (*)(int status);

// Cleanups run by programExit before the exit itself, latest first.
void exitAddCleanup(void (*fn)());

// Replaces the process exit; nullptr restores it.
void setExitHook(ExitHook hook);

[[noreturn]] void programExit(int status);
