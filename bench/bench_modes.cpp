// Each mode of pendrel in-process on the largest valid inputs: the
// conversion to PRF and the conversion to text in memory, and both passes
// of the list mode over the file's bytes onto the capture file. Bytes per
// second count the mode's input once per run. The capture file lives in a
// temporary directory; the console goes to a memory buffer and any
// question meets an empty script, so nothing can wait.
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
#include "runtime/term.h"

namespace {
char consoleBuffer[1 << 16];
std::FILE* console = nullptr;

[[noreturn]] void failed(const char* mode) {
  std::fprintf(stderr, "bench_modes: %s failed\n", mode);
  std::abort();
}

void freshRun(benchmark::State& state) {
  state.PauseTiming();
  std::rewind(console);
  state.ResumeTiming();
}

std::string text;
std::string prfBytes;

void BM_PrtToPrf(benchmark::State& state) {
  Sink out;
  for (auto _ : state) {
    freshRun(state);
    Source in = sourceOver(text.data(), text.size());
    if (!convertPrtToPrf(&in, &out)) failed("the compile");
  }
  state.SetBytesProcessed(state.iterations() * (long)text.size());
}
BENCHMARK(BM_PrtToPrf)->Unit(benchmark::kMicrosecond);

void BM_PrfToPrt(benchmark::State& state) {
  Sink out;
  out.text = true;
  for (auto _ : state) {
    freshRun(state);
    Source in = sourceOver(prfBytes.data(), prfBytes.size());
    if (convertPrfToPrt(&in, "bench.prf", &out) != TextResult::kWhole)
      failed("the text conversion");
  }
  state.SetBytesProcessed(state.iterations() * (long)prfBytes.size());
}
BENCHMARK(BM_PrfToPrt)->Unit(benchmark::kMicrosecond);

// The list mode on a LaserJet II through the capture file, which each run
// creates again, as the program does.
void BM_List(benchmark::State& state) {
  Settings settings{portOfWord(1), printerKindOfType(0x115), kDefaultTimeLimits};
  static ListedFile listed;
  for (auto _ : state) {
    freshRun(state);
    Printer printer;
    prStart(&printer, settings);
    if (!prOpenCapture(&printer)) failed("the capture file");
    listRead(&listed, (const unsigned char*)prfBytes.data(), prfBytes.size(), "largest.prf");
    if (!listFontSummary(&printer, listed, false) || !prFinish(&printer)) failed("the listing");
    bytesFree(&printer.job);
  }
  state.SetBytesProcessed(state.iterations() * (long)prfBytes.size());
}
BENCHMARK(BM_List)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  char dir[] = "/tmp/pendrel-bench-XXXXXX";
  text = largestPrt();
  if (!mkdtemp(dir) || chdir(dir) != 0) {
    std::perror("bench_modes: temporary directory");
    return 1;
  }
  prfBytes = largestPrf("bench_modes");
  console = fmemopen(consoleBuffer, sizeof consoleBuffer, "w");
  termSetOutput(console);
  termSetScript("", 0);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::remove("quilprn.cap");
  if (chdir("/") != 0 || rmdir(dir) != 0) std::perror(dir);
  return 0;
}
