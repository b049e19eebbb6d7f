// Writing a file's new contents whole, so that a failed or interrupted run
// never leaves it half written.
//
// A regular file with one link, in a directory the user can write, that the
// user owns (any file, for root) is replaced: a temporary file beside it,
// .NAME.XXXXXX (or .pendrel.XXXXXX where that name would be too long), gets
// the old file's mode (and owner, for root) and the bytes, is flushed to the
// disk and renamed over it. A new file is made the same way, with 0666 less
// the umask. A symbolic link stays a link: the file it names is the one
// replaced.
//
// Any other regular file (several links, a directory the user cannot write,
// someone else's file) is written in place. Its room is made sure of first:
// the file-size limit, then a reservation of the new size (or, where the
// file system reserves nothing, its free space), so that a full disk leaves
// the file as it was. The old bytes are kept meanwhile: a write that fails
// all the same is undone with them. A FIFO or a device is written in place,
// once.
#pragma once

#include <sys/stat.h>

#include <cstddef>

#include "runtime/bytes.h"

constexpr std::size_t kTargetPathCapacity = 4096;

struct FileTarget {
  char path[kTargetPathCapacity];  // the name with its symbolic links followed
  bool exists;
  bool inPlace;
  struct stat old;  // the file that is there, when it exists
  int undoError;    // after a failed write in place: why the old bytes could not go back, or 0
};

// Looks at where bytes written under name would go. False, with errno
// set, when nothing can be written there (a directory, no permission, a
// directory that does not exist); nothing is changed either way.
bool targetPrepare(FileTarget* t, const char* name);

// Writes the whole new contents. False, with errno set, when that failed:
// the file is then as it was and a new one is not there, unless undoError
// tells that the old bytes of a file written in place could not go back.
// The signals that end the program wait until a write in place, or its
// undoing, is done. A run that ends meanwhile, however it ends (but by
// SIGKILL), leaves no temporary file.
bool targetWrite(FileTarget* t, const void* bytes, std::size_t n);

// Several files written as one (a picture's pages): each target i gets
// contents[i], prepared as above. First every new file goes to its
// temporary, flushed to the disk, and the old bytes of each written in
// place are read; a FIFO or a device then takes its bytes; and only then,
// in order and with the ending signals held from the first to the last, do
// the files take their new contents (a temporary renamed, exchanged with
// the old file where the system can do that). False, with errno set and
// *failed the index of the file that could not be written: every regular
// file is then as it was and no new one is there, unless a target's
// undoError tells that its old contents could not come back.
bool targetsWrite(FileTarget* targets, const Bytes* contents, int n, int* failed);

// Whether name, followed through its links, is the file of st.
bool isSameFile(const struct stat* st, const char* name);
