// Unit-test support: console output captured in memory, and console input
// from a script of keys instead of standard input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/term.h"

// While alive: console output is collected, and the console input (if
// given) comes from the script.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(const std::string& keys = std::string()) : keys_(keys) {
    out_ = open_memstream(&buf_, &len_);
    termSetOutput(out_);
    termSetScript(keys_.data(), keys_.size());
  }
  ~ConsoleCapture() {
    termSetScript(nullptr, 0);
    termSetOutput(nullptr);
    std::fclose(out_);
    std::free(buf_);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string text() {
    termFlush();
    return std::string(buf_, len_);
  }

 private:
  std::string keys_;
  std::FILE* out_;
  char* buf_ = nullptr;
  std::size_t len_ = 0;
};
