// Writing a file's new contents whole, so that a failed or interrupted run
// never leaves it half written.
//
// A regular file with one link, in a directory the user can write, that
// the user owns (any file, for root) is replaced: a temporary file beside
// it, .NAME.XXXXXX (or .pendrel.XXXXXX where that name would be too long),
// gets the old file's mode (and owner, for root) and the bytes, is flushed
// to the disk, closed and renamed over it. A new file is made the same
// way, with 0666 less the umask. A symbolic link stays a link: the file it
// names is the one replaced.
//
// Any other regular file (several links, a directory the user cannot
// write, someone else's file) is written in place, under an exclusive lock
// (runtime/lock.h) from before its old bytes are read to after the new
// ones, or the old ones put back, are on the disk. Its room is made sure
// of first: the file-size limit, then a reservation of the new size (or,
// where the file system reserves nothing, its free space), so that a full
// disk leaves the file as it was. The old bytes are kept meanwhile: a
// write that fails all the same is undone with them. A FIFO or a device is
// written in place, once.
//
// Each write has a commit point: the rename, or the first byte written in
// place. An ending signal that came before it ends the program there,
// through the signal path, with the file as it was and no temporary left;
// one that comes after it waits until the write in place, or its undoing,
// is done, and ends the program with the new file in place.
#pragma once

#include <sys/stat.h>

#include <cstddef>

#include "runtime/bytes.h"
#include "runtime/lock.h"

constexpr std::size_t kTargetPathCapacity = 4096;

struct FileTarget {
  char path[kTargetPathCapacity];  // the name with its symbolic links followed
  bool exists;
  bool inPlace;
  struct stat old;  // the file that is there, when it exists
  LockWait lock;    // how a write in place waits for another run's lock
  int undoError;    // after a failed write in place: why the old bytes could not go back, or 0
  int closeError;   // after a write in place that reached the disk: why closing failed, or 0
};

// Looks at where bytes written under name would go. False, with errno
// set, when nothing can be written there (a directory, no permission, a
// directory that does not exist); nothing is changed either way. The lock
// wait is set to no bound and no message, under name (which must outlive
// the write); the caller may change it.
bool targetPrepare(FileTarget* t, const char* name);

// Writes the whole new contents. False, with errno set, when that failed
// (EWOULDBLOCK: another run held the file's lock past the bound): the file
// is then as it was and a new one is not there, unless undoError tells
// that the old bytes of a file written in place could not go back. True
// with closeError set when a file written in place holds the new bytes on
// the disk but closing it failed. A run that ends meanwhile, however it
// ends (but by SIGKILL), leaves no temporary file.
bool targetWrite(FileTarget* t, const void* bytes, std::size_t n);

// Several files written as one (a picture's pages): each target i gets
// contents[i], prepared as above. First every new file goes to its
// temporary, flushed to the disk and closed, and each to be written in
// place is locked and its old bytes read; a FIFO or a device then takes
// its bytes; and only then, with the ending signals held from the first
// to the last, do the files take their new contents, in order (a
// temporary renamed, or exchanged with the old file where the system can,
// so that it could come back). The commit point is before the first: a
// signal that came so far ends the program with every file as it was.
// False, with errno set and *failed the index of the file that could not
// be written: every regular file is then as it was and no new one is
// there, unless a target's undoError tells that its old contents could not
// come back. closeError as for targetWrite.
bool targetsWrite(FileTarget* targets, const Bytes* contents, int n, int* failed);

// Whether name, followed through its links, is the file of st.
bool isSameFile(const struct stat* st, const char* name);
