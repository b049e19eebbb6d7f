// Unit-test support: turns programExit into an exception the test catches,
// and captures console output in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/exit.h"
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
