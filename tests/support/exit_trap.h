// Unit-test support: turns programExit into an exception the test catches,
// and captures console output in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/term.h"

struct ProgramExited {
  int status;
};

inline void throwOnExit(int status) { throw ProgramExited{status}; }

// While alive: programExit throws, console output is collected, and the
// console input (if given) comes from the script.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(const std::string& keys = std::string()) : keys_(keys) {
    out_ = open_memstream(&buf_, &len_);
    termSetOutput(out_);
    termSetScript(keys_.data(), keys_.size());
    setExitHook(throwOnExit);
  }
  ~ConsoleCapture() {
    setExitHook(nullptr);
    termSetScript(nullptr, 0);
    termSetOutput(nullptr);
    std::fclose(out_);
    std::free(buf_);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string text() {
    std::fflush(out_);
    return std::string(buf_, len_);
  }

 private:
  std::string keys_;
  std::FILE* out_;
  char* buf_ = nullptr;
  std::size_t len_ = 0;
};

// A read stream over the given bytes (fmemopen), registered like a file.
inline Stream* memoryInput(const std::string& bytes) {
  // fmemopen of zero bytes fails; an empty input is a one-byte buffer read
  // from past its only byte.
  static char empty[1];
  if (bytes.empty()) {
    std::FILE* fp = fmemopen(empty, 1, "rb");
    std::fgetc(fp);
    return streamAdopt(fp, "memory");
  }
  // Kept for the whole test run: programExit may close the stream at any
  // time, and the bytes must outlive it.
  static std::deque<std::string> keep;
  keep.push_back(bytes);
  return streamAdopt(fmemopen(&keep.back()[0], bytes.size(), "rb"), "memory");
}
