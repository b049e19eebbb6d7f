// Writes the benchmark inputs into a directory: largest.prt, the
// largest.prf it compiles to, and a profile quiltype.pro that lists onto
// the capture file.
//
//     bench_inputs DIR
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/largest.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_inputs DIR\n");
    return 2;
  }
  if (chdir(argv[1]) != 0 || !writeWholeFile("largest.prt", largestPrt()) ||
      !writeWholeFile("quiltype.pro", kBenchProfile)) {
    std::perror(argv[1]);
    return 1;
  }
  if (!writeWholeFile("largest.prf", largestPrf("bench_inputs"))) {
    std::perror("largest.prf");
    return 1;
  }
  return 0;
}
