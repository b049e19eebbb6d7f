// The preview of the largest description's listing: its PNG pages at 150
// dpi and its PDF, in-process, each run in a child of its own so that its
// peak memory is its own; against the yardsticks of the same machine: a
// PCL interpreter (gpcl6, where it is on PATH) rendering the same job at
// 150 dpi, and `fc-match Courier`.
//
//     bench_preview [RUNS]
//
// Prints the median time of each and the preview's peak memory, and exits
// 1 when a target is missed: the PNG pages faster than gpcl6 (when it is
// there), the PDF within 5 x fc-match, at most 64 MiB at 150 dpi.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/largest.h"
#include "pendrel/fonts/preview.h"
#include "pendrel/printer/channel.h"
#include "pendrel/printer/listing.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"

namespace {
std::string listingJob(const std::string& prf) {
  portWord = 0x80;
  printerType = 0x115;
  Source source = sourceOver(prf.data(), prf.size());
  if (!listFontSummary(&source, "largest.prf")) std::exit(1);
  Bytes job;
  prTakeJob(&job);
  std::string bytes((const char*)job.data, job.size);
  bytesFree(&job);
  return bytes;
}

bool preview(const std::string& job, PreviewFormat format, int* pages) {
  PreviewJob j = {};
  j.bytes = (const unsigned char*)job.data();
  j.size = job.size();
  j.family = PrinterFamily::kHp;
  j.paper = Paper::kLetter;
  j.format = format;
  j.dpi = 150;
  j.prfName = "largest.prf";
  j.date = -1;
  PreviewOutput out;
  char why[512];
  if (!makePreview(&j, &out, why, sizeof why)) {
    std::fprintf(stderr, "bench_preview: %s\n", why);
    return false;
  }
  *pages = out.pages;
  freePreview(&out);
  return true;
}

// A run in a child: its wall-clock time in ms and its peak memory in KiB.
struct Run {
  double ms;
  long kib;
};

template <typename F>
Run inChild(F work) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) std::_Exit(work() ? 0 : 1);
  int status;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_preview: a run failed\n");
    std::exit(1);
  }
  return Run{ms, usage.ru_maxrss};
}

Run command(const std::string& line) {
  return inChild([&] { return std::system(line.c_str()) == 0; });
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool onPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null").c_str()) == 0;
}
}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 11;
  std::string job = listingJob(largestPrf(argv[0]));
  std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                    "/bench_preview_" + std::to_string(getpid());
  std::string capture = dir + "/largest.cap";
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0 || !writeWholeFile(capture, job))
    return 1;

  int pages = 0;
  preview(job, PreviewFormat::kPdf, &pages);  // fonts and libraries into the page cache
  std::vector<double> png, pdf, gpcl6, fcMatch;
  long peak = 0;
  bool interpreter = onPath("gpcl6");
  for (int i = 0; i < runs; i++) {
    Run r = inChild([&] { int n; return preview(job, PreviewFormat::kPng, &n); });
    png.push_back(r.ms);
    peak = std::max(peak, r.kib);
    pdf.push_back(inChild([&] { int n; return preview(job, PreviewFormat::kPdf, &n); }).ms);
    fcMatch.push_back(command("fc-match Courier >/dev/null").ms);
    if (interpreter)
      gpcl6.push_back(command("gpcl6 -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r150 -sPAPERSIZE=letter"
                              " -o '" + dir + "/gpcl6-%d.png' '" + capture + "' >/dev/null")
                          .ms);
  }
  if (std::system(("rm -rf '" + dir + "'").c_str()) != 0) return 1;

  std::printf("job: %zu bytes, %d pages\n", job.size(), pages);
  std::printf("PNG pages at 150 dpi: %.1f ms (median of %d), peak memory %ld KiB\n", median(png),
              runs, peak);
  std::printf("PDF: %.1f ms\n", median(pdf));
  std::printf("fc-match Courier: %.1f ms; PDF / fc-match = %.2f (target at most 5)\n",
              median(fcMatch), median(pdf) / median(fcMatch));
  bool met = median(pdf) <= 5 * median(fcMatch) && peak <= 64 * 1024;
  if (interpreter) {
    std::printf("gpcl6 at 150 dpi: %.1f ms; PNG / gpcl6 = %.2f (target below 1)\n", median(gpcl6),
                median(png) / median(gpcl6));
    met = met && median(png) < median(gpcl6);
  } else {
    std::printf("gpcl6 is not on PATH: the PNG pages are not compared\n");
  }
  std::printf("peak memory target: at most 65536 KiB\n");
  return met ? 0 : 1;
}
