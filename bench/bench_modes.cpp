// Each mode of pendrel in-process on the largest valid inputs: the
// conversion to PRF, the conversion to text, and the whole list mode onto
// the capture file. Bytes per second count the mode's input file once per
// run. Files live in a temporary directory; the console goes to a memory
// buffer and any question meets an empty script, so nothing can wait.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/largest.h"
#include "pendrel/printer/channel.h"
#include "pendrel/printer/commands.h"
#include "pendrel/printer/listing.h"
#include "pendrel/prf/prf_to_prt.h"
#include "pendrel/prf/prt_to_prf.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/term.h"

namespace {
char consoleBuffer[1 << 16];
std::FILE* console = nullptr;

[[noreturn]] void onExit(int status) {
  std::fprintf(stderr, "bench_modes: the mode ended the program with status %d\n", status);
  std::abort();
}

long fileSize(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fclose(f);
  return n;
}

void freshRun(benchmark::State& state, const char* output) {
  state.PauseTiming();
  if (output) std::remove(output);
  std::rewind(console);
  state.ResumeTiming();
}

void BM_PrtToPrf(benchmark::State& state) {
  for (auto _ : state) {
    freshRun(state, "out.prf");
    char prt[64] = "largest.prt";
    char prf[64] = "out.prf";
    convertPrtToPrf(prt, prf, sizeof prt, true);
  }
  state.SetBytesProcessed(state.iterations() * fileSize("largest.prt"));
}
BENCHMARK(BM_PrtToPrf)->Unit(benchmark::kMicrosecond);

void BM_PrfToPrt(benchmark::State& state) {
  for (auto _ : state) {
    freshRun(state, "out.prt");
    char prf[64] = "largest.prf";
    char prt[64] = "out.prt";
    convertPrfToPrt(prf, prt, sizeof prf);
  }
  state.SetBytesProcessed(state.iterations() * fileSize("largest.prf"));
}
BENCHMARK(BM_PrfToPrt)->Unit(benchmark::kMicrosecond);

// The list mode on a LaserJet II through the capture file, which each run
// creates again, as the program does.
void BM_List(benchmark::State& state) {
  portWord = 1;
  printerType = 0x115;
  for (auto _ : state) {
    freshRun(state, nullptr);
    prOpenCapture();
    loadNativeFonts("largest.prf", 1);
    prSelectFont(0);
    loadNativeFonts("largest.prf", 3);
    prFinish();
  }
  state.SetBytesProcessed(state.iterations() * fileSize("largest.prf"));
}
BENCHMARK(BM_List)->Unit(benchmark::kMicrosecond);

bool writeFile(const char* path, const std::string& bytes) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  char dir[] = "/tmp/pendrel-bench-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0 || !writeFile("largest.prt", largestPrt())) {
    std::perror("bench_modes: temporary directory");
    return 1;
  }
  console = fmemopen(consoleBuffer, sizeof consoleBuffer, "w");
  termSetOutput(console);
  termSetScript("", 0);
  setExitHook(onExit);
  char prt[64] = "largest.prt";
  char prf[64] = "largest.prf";
  convertPrtToPrf(prt, prf, sizeof prt, true);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  for (const char* f : {"largest.prt", "largest.prf", "out.prf", "out.prt", "quilprn.cap"})
    std::remove(f);
  if (chdir("/") != 0 || rmdir(dir) != 0) std::perror(dir);
  return 0;
}
