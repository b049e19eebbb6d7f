// Ending the program. Every end, normal, fatal or by an ending signal, goes
// through here: the registered steps run (writing out and closing what is
// open), then the signal-safe cleanups (runtime/signals.h: giving the
// terminal back, removing unfinished files), then the program exits, or
// ends by the signal with its default action, so that the shell sees it.
// Only the programs' entry (main) and the signal path call it; everything
// else reports failure by its result.
#pragma once

// Steps of an end, latest first; they may use stdio.
void exitAddStep(void (*fn)());

// Exits with status; an ending signal that came and was not taken yet ends
// the program instead.
[[noreturn]] void programExit(int status);

// Ends the program by sig, an ending signal taken at a wait or a check.
[[noreturn]] void programEndBySignal(int sig);

// True while the steps of an end run: a signal then ends nothing more.
bool programExiting();

// For a step that has reported what it could not undo (a print job that
// may still print): the end is a failure, status 1, whatever it was, an
// ending signal's included.
void programEndAsFailure();
