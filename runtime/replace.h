// Writing a file's new contents in one go, so that a failed or interrupted
// run never leaves it half written. A regular file with one link is
// replaced: a temporary file in the same directory, given the old file's
// mode (and owner, when running as root), is written, flushed to the disk
// and renamed over it. A symbolic link stays a link: the file it points to
// is the one replaced. A file with several hard links, a device or a FIFO
// cannot be replaced without changing what it is; it is written in place,
// once, with the final bytes.
#pragma once

#include <sys/stat.h>

#include <cstddef>

constexpr std::size_t kTargetPathCapacity = 4096;

struct FileTarget {
  char path[kTargetPathCapacity];  // the name with its symbolic links followed
  bool exists;
  bool inPlace;
  struct stat old;  // the file that is there, when it exists
};

// Looks at where bytes written under name would go. False, with errno
// set, when nothing can be written there (a directory, no permission, a
// directory that does not exist); nothing is changed either way.
bool targetPrepare(FileTarget* t, const char* name);

// Replacing in steps, for a result written while it is made (never for a
// target written in place): targetOpen gives a temporary file beside the
// target, with the old file's owner and mode, and targetCommit flushes it
// to the disk, renames it over the target and closes it. -1 or false, with
// errno set, when that failed; the target is then as it was. A run that
// ends before targetCommit, however it ends, leaves no temporary file.
int targetOpen(const FileTarget* t);
bool targetCommit(const FileTarget* t, int fd);

// Writes the whole new contents. False, with errno set, when that failed;
// a replaced file is then as it was, and a new one is not there.
bool targetWrite(const FileTarget* t, const void* bytes, std::size_t n);

// Tests make the system's refusals happen: a file system without unnamed
// temporary files, or one that will not give them a name.
enum class TargetRefusal { none, unnamedFiles, namingUnnamedFiles };
void targetRefuseForTests(TargetRefusal what);

// Whether name, followed through its links, is the file of st.
bool isSameFile(const struct stat* st, const char* name);
