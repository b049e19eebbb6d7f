// Test support for the two conversions: a scratch directory, whole-file
// reads and writes, a builder of PRF bytes, and a runner that calls a
// conversion with the console captured and programExit turned into a
// status.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "pendrel/console/console.h"
#include "pendrel/prf/prf_to_prt.h"
#include "pendrel/prf/prt_to_prf.h"
#include "tests/support/exit_trap.h"

namespace conv {

class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/prf_test_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~ScratchDir() {
    std::string cmd = "rm -rf '" + path_ + "'";
    if (std::system(cmd.c_str()) != 0) std::perror("cleanup");
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

inline bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Empty for anything but a regular file (/dev/full reads without end).
inline std::string readBytes(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// "\n" as the console shows it.
inline std::string crlf(const std::string& text) {
  std::string r;
  for (char c : text) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

// PRF bytes, field by field.
struct Prf {
  std::string bytes;
  Prf& byte(int v) {
    bytes += (char)(v & 0xFF);
    return *this;
  }
  Prf& word(int v) { return byte(v).byte(v >> 8); }
  Prf& text(const std::string& t) {
    bytes += t;
    return byte(0);
  }
  Prf& counted(const std::string& s) {
    byte((int)s.size());
    bytes += s;
    return *this;
  }
  Prf& raw(const std::string& s) {
    bytes += s;
    return *this;
  }
};

struct Outcome {
  std::string console;
  int status = 0;      // 0: the conversion returned
  std::string output;  // the output file after the run
};

// Runs one conversion from src (holding input) to dst in dir.
template <typename Convert>
Outcome run(Convert convert, const std::string& src, const std::string& dst,
            const std::string& keys = std::string()) {
  static char inName[kNameCapacity];
  static char outName[kNameCapacity];
  std::snprintf(inName, sizeof inName, "%s", src.c_str());
  std::snprintf(outName, sizeof outName, "%s", dst.c_str());
  Outcome o;
  {
    ConsoleCapture cap(keys);
    try {
      convert(inName, outName);
    } catch (const ProgramExited& e) {
      o.status = e.status;
    }
    o.console = cap.text();
  }
  o.output = readBytes(outName);
  return o;
}

// Text to PRF through files in dir: x.prt → x.prf.
inline Outcome toPrf(const ScratchDir& dir, const std::string& text,
                     const std::string& keys = std::string()) {
  std::remove(dir.file("x.prf").c_str());
  writeBytes(dir.file("x.prt"), text);
  return run([](char* a, char* b) { convertPrtToPrf(a, b, kNameCapacity, true); },
             dir.file("x.prt"), dir.file("x.prf"), keys);
}

// PRF to text through files in dir: y.prf → y.prt.
inline Outcome toText(const ScratchDir& dir, const std::string& prf,
                      const std::string& keys = std::string()) {
  std::remove(dir.file("y.prt").c_str());
  writeBytes(dir.file("y.prf"), prf);
  return run([](char* a, char* b) { convertPrfToPrt(a, b, kNameCapacity); },
             dir.file("y.prf"), dir.file("y.prt"), keys);
}

// The text of a width table in the form the conversion writes.
inline std::string tableText(const std::int16_t* v, int n) {
  std::string t = "{";
  for (int j = 0; j < n; j++) {
    t += std::to_string(v[j]);
    if ((j + 1) % 25 == 0)
      t += "\n ";
    else if (j + 1 < n)
      t += ' ';
  }
  return t + "}\n";
}

}  // namespace conv
