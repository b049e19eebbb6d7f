// The signals that end the program, the break key (Ctrl-C, SIGINT), and the
// cleanups that must run however the program ends. The terminal, a serial
// printer port and an unfinished temporary file each register their own
// cleanup here; this module knows none of them.
//
// A signal that ends the program runs the cleanups and is then raised again
// with its default action, so that the shell sees it. The break is blocked
// outside the waits and taken there (runtime/wait.h), so that it ends the
// program through programExit. A signal ignored at the start stays ignored.
#pragma once

#include <signal.h>

// Installs the handlers; call once at the start of main.
void signalsStart();

// Cleanups, latest first: run by programExit after its steps, and by the
// handler of a signal that ends the program. They must be
// async-signal-safe and may run more than once.
void signalsAddCleanup(void (*fn)());
void signalsRunCleanups();

// Holds back the signals that end the program around a step that must not
// be cut in two (giving a file a name and recording it for the cleanup);
// one that came meanwhile is acted on at the release.
void signalsHold();
void signalsRelease();

// True when a break came since the last call; it is taken, so it counts
// once.
bool signalsTakeBreak();

// The signal mask for the inside of a wait: the break let through. nullptr
// while the break is not caught (ignored at the start, or before
// signalsStart).
const sigset_t* signalsWaitMask();

// Installs handler for sig unless the program was started with it ignored.
// No handler interrupts another, and a blocked call returns EINTR.
void signalsCatch(int sig, void (*handler)(int));

// The default action of sig, from its own handler: ends the program, or
// stops it (the call then returns once the program is continued).
void signalsRaiseDefault(int sig);
