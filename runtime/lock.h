// Locks between runs on one file. A run that writes a file in place holds
// an exclusive lock on it while it reads the old bytes and writes the new
// ones; a run that reads a regular file it may be given holds a shared one
// while it reads, so that it never reads a write half done. The locks are
// flock's, on the open file: closing it gives the lock back.
//
// A lock that another run holds is waited for breakably (an ending signal
// ends the program there, runtime/wait.h), up to a bound.
#pragma once

struct LockWait {
  int boundMs;                        // the longest wait; 0: as long as it takes
  const char* name;                   // the file as the user named it
  void (*waiting)(const char* name);  // says once that the wait begins; may be nullptr
};

enum class LockKind { kShared, kExclusive };

// Takes the lock on fd. False, with errno EWOULDBLOCK, when another run
// still held it at the bound, or with flock's reason when it failed; a
// file system that keeps no locks is written without.
bool lockTake(int fd, LockKind kind, const LockWait& wait);
