// The signals that end the program, and the cleanups that must run however
// the program ends. The terminal, a serial printer port and an unfinished
// temporary file each register their own cleanup here; this module knows
// none of them.
//
// Two kinds of signal end the program. A crash signal (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS), however it comes, runs the
// cleanups in its handler and ends the program at once by the same signal.
// Every other signal whose default action ends the program (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, the real-time signals...) is blocked outside
// the waits and taken there and at the checks between them
// (runtime/wait.h), so that the run ends through the exit path
// (runtime/exit.h) and then by that signal. A signal ignored at the start
// stays ignored.
#pragma once

#include <signal.h>

// Installs the handlers; call once at the start of main.
void signalsStart();

// Cleanups, latest first: run by the exit path after its steps, and by
// the handler of a crash signal. They must be async-signal-safe and may
// run more than once.
void signalsAddCleanup(void (*fn)());
void signalsRunCleanups();

// Holds back the crash signals that another process sends around a step
// that must not be cut in two (giving a file a name and recording it for
// the cleanup); one that came meanwhile is acted on at the release. The
// other ending signals wait anyway: no wait may run while they are held.
// A hold inside a hold ends with the outer one.
void signalsHold();
void signalsRelease();

// The ending signal that came since the last call, taken so that it counts
// once; 0 when none came.
int signalsTakeEnding();

// The signal mask for the inside of a wait: the ending signals let
// through. The first call installs their handlers, so a run that never
// waits never installs them. nullptr while none is caught (before
// signalsStart, or with every one ignored).
const sigset_t* signalsWaitMask();

// Installs handler for sig unless the program was started with it ignored.
// No handler interrupts another, and a blocked call returns EINTR.
void signalsCatch(int sig, void (*handler)(int));

// The default action of sig: ends the program, or stops it (the call then
// returns once the program is continued).
void signalsRaiseDefault(int sig);
