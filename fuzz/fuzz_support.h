// Shared set-up of the fuzz harnesses: console output goes to /dev/null,
// the console gets no keys (a prompt ends at once with the end of input),
// and every run works on files in a private directory, on tmpfs where
// there is one. The current directory stays where libFuzzer was started
// (its corpus and artifact paths may be relative), except around the
// profile read.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/term.h"

namespace fuzz {

inline std::string& workDir() {
  static std::string dir;
  return dir;
}

// A file of the private directory.
inline const char* path(const char* name) {
  static std::string names[4];
  static int next = 0;
  std::string& p = names[next++ % 4];
  p = workDir() + "/" + name;
  return p.c_str();
}

// Removes a directory with what it holds. Without a shell: PATH names
// the work directory, where no rm is found.
inline void removeTree(const std::string& dir) {
  auto remove = [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); };
  if (nftw(dir.c_str(), remove, 16, FTW_DEPTH | FTW_PHYS) != 0)
    std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

inline void removeWorkDir() {
  if (!workDir().empty()) removeTree(workDir());
}

// libFuzzer often ends a process without running atexit handlers: each
// directory is named for its process, and those of processes that are gone
// are removed by the next harness to start.
inline void removeStaleDirs(const std::string& base) {
  DIR* d = opendir(base.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) {
    int pid = 0;
    if (std::sscanf(e->d_name, "qt-fuzz-%d", &pid) != 1 || pid <= 0) continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    removeTree(base + "/" + e->d_name);
  }
  closedir(d);
}

// Once per process, from LLVMFuzzerInitialize.
inline void setUp() {
  struct stat st;
  const char* base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
  removeStaleDirs(base);
  std::string dir = std::string(base) + "/qt-fuzz-" + std::to_string(getpid());
  if (mkdir(dir.c_str(), 0700) != 0) {
    std::perror("fuzz work directory");
    std::abort();
  }
  workDir() = dir;
  std::atexit(removeWorkDir);
  static std::FILE* null = std::fopen("/dev/null", "w");
  termSetOutput(null);
  setenv("PATH", dir.c_str(), 1);  // a profile search never leaves the directory
}

// Before each run: no keys to read.
inline void noKeys() {
  static const char none[1] = {0};
  termSetScript(none, 0);
}

inline void writeFile(const char* name, const std::uint8_t* data, std::size_t size) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += (std::size_t)n;
  }
  close(fd);
}

// The whole file, or an empty string when it is missing.
inline std::string readFile(const char* name) {
  std::string bytes;
  int fd = open(name, O_RDONLY);
  if (fd < 0) return bytes;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, (std::size_t)n);
  close(fd);
  return bytes;
}

inline long fileSize(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 ? (long)st.st_size : -1;
}

// Runs fn with no keys to read; gives what it gives.
template <typename Fn>
auto run(Fn fn) {
  noKeys();
  return fn();
}

// The descriptor the next open would get. A run that returns must leave it
// as it found it: higher means a file was left open. (libFuzzer and the
// sanitizers open pipes of their own between runs, so it is compared
// within one run only.)
inline int lowestFreeFd() {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd;
}

// A broken invariant: report it and stop with a crash libFuzzer records.
#define FUZZ_CHECK(cond)                                                             \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

}  // namespace fuzz
