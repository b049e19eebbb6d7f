// Writes the benchmark inputs into a directory: largest.prt, the
// largest.prf it compiles to, and a profile quiltype.pro that lists onto
// the capture file.
//
//     bench_inputs DIR
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/largest.h"
#include "pendrel/prf/prt_to_prf.h"
#include "runtime/exit.h"
#include "runtime/term.h"

namespace {
bool writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

[[noreturn]] void onExit(int status) {
  std::fprintf(stderr, "bench_inputs: compiling largest.prt ended with status %d\n", status);
  std::_Exit(1);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_inputs DIR\n");
    return 2;
  }
  if (chdir(argv[1]) != 0 || !writeFile("largest.prt", largestPrt()) ||
      !writeFile("quiltype.pro", kBenchProfile)) {
    std::perror(argv[1]);
    return 1;
  }
  std::FILE* console = std::fopen("/dev/null", "w");
  termSetOutput(console);
  termSetScript("", 0);  // no question may wait for an answer
  setExitHook(onExit);
  std::string text = largestPrt();
  Source in = sourceOver(text.data(), text.size());
  Sink prf;
  convertPrtToPrf(&in, &prf);
  if (!writeFile("largest.prf", std::string((const char*)prf.bytes.data, prf.bytes.size))) {
    std::perror("largest.prf");
    return 1;
  }
  return 0;
}
