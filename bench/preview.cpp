// The preview of the largest description's listing: its PNG pages at 150
// dpi and its PDF, in-process, each run in a child of its own so that its
// peak memory is its own; against the yardsticks of the same machine: a
// PCL interpreter (gpcl6, where it is on PATH) rendering the same job at
// 150 dpi, and `fc-match Courier`.
//
// Prints the median time of each and the preview's peak memory, and exits
// 1 when a target is missed: the PNG pages faster than gpcl6 (when it is
// there), the PDF within 5 x fc-match, at most 64 MiB at 150 dpi. Where
// gpcl6 is there, every character's place on the page is compared with
// the place gpcl6 gives it (its text device), for the LaserJet example's
// listing (FIXTURE: tests/fixtures/ljii-list.cap) and for a job of every
// move the interpreter knows: at most 1 point apart. (Not the largest
// listing: its select strings hold the byte 0x9B, which gpcl6 prints as a
// cent sign where Roman-8 has a control that prints nothing.)
//
//     bench_preview [RUNS [FIXTURE]]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/largest.h"
#include "pendrel/fonts/face.h"
#include "pendrel/fonts/page.h"
#include "pendrel/fonts/preview.h"
#include "pendrel/fonts/typefaces.h"
#include "pendrel/printer/channel.h"
#include "pendrel/printer/listing.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"

namespace {
std::string listingJob(const std::string& prf) {
  Settings settings{portOfWord(0x80), printerKindOfType(0x115), kDefaultTimeLimits};
  Printer printer;
  prStart(&printer, settings);
  static ListedFile listed;
  listRead(&listed, (const unsigned char*)prf.data(), prf.size(), "largest.prf");
  if (!listFontSummary(&printer, listed, false)) std::exit(1);
  Bytes job;
  prTakeJob(&printer, &job);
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

// The stand-ins' glyphs, for reading a job as the preview does.
bool standInGlyph(void*, int, const FontChoice* choice, unsigned character, unsigned* glyph,
                  double* ems) {
  static std::vector<std::pair<std::string, Face*>> open;
  StandIn in = standInFor(PrinterFamily::kHp, choice->typeface, !choice->proportional);
  std::string key = std::string(in.family) + (choice->italic ? "/i" : "");
  key += choice->bold ? "/b" : "";
  Face* face = nullptr;
  for (auto& f : open)
    if (f.first == key) face = f.second;
  if (!face) {
    char why[256];
    face = faceOpenStandIn(in.family, choice->italic, choice->bold, why, sizeof why);
    open.push_back({key, face});
  }
  long units;
  if (!face || !(*glyph = faceGlyphIndex(face, character)) || !faceAdvance(face, character, &units))
    return false;
  *ems = (double)units / faceUnitsPerEm(face);
  return true;
}

struct Place {
  int page;
  double x, y;  // points from the paper's top left
};

std::vector<Place> ourPlaces(const std::string& job) {
  PageSetUp setUp = {};
  setUp.family = PrinterFamily::kHp;
  setUp.paper = Paper::kLetter;
  setUp.fonts = PageFonts{standInGlyph, nullptr};
  JobPages pages;
  readJob(&setUp, (const unsigned char*)job.data(), job.size(), &pages);
  std::vector<Place> places;
  for (int i = 0; i < jobPageCount(&pages); i++)
    for (int k = 0; k < pageGlyphCount(jobPage(&pages, i)); k++) {
      const PageGlyph* g = pageGlyph(jobPage(&pages, i), k);
      places.push_back({i, g->x / 100.0, g->y / 100.0});
    }
  freeJobPages(&pages);
  return places;
}

// gpcl6's text device: each character's origin, page by page.
std::vector<Place> gpcl6Places(const std::string& file, const std::string& dir) {
  std::string xml = dir + "/places.xml";
  std::vector<Place> places;
  if (std::system(("gpcl6 -q -dNOPAUSE -dBATCH -sDEVICE=txtwrite -dTextFormat=0 "
                   "-sPAPERSIZE=letter -o '" + xml + "' '" + file + "' >/dev/null").c_str()) != 0)
    return places;
  std::FILE* f = std::fopen(xml.c_str(), "r");
  if (!f) return places;
  char line[4096];
  int page = -1;
  while (std::fgets(line, sizeof line, f)) {
    for (const char* p = line; (p = std::strstr(p, "<page")) != nullptr; p++) page++;
    for (const char* p = line; (p = std::strstr(p, "<char bbox=\"")) != nullptr; p++) {
      Place at = {page, 0, 0};
      if (std::sscanf(p, "<char bbox=\"%lf %lf", &at.x, &at.y) == 2) places.push_back(at);
    }
  }
  std::fclose(f);
  return places;
}

// The characters of both at most 1 point apart (gpcl6 gives whole
// points); false with a line for the first that are not.
bool samePlaces(const char* what, const std::string& job, const std::string& dir) {
  std::string file = dir + "/places.pcl";
  writeWholeFile(file, job);
  std::vector<Place> ours = ourPlaces(job), theirs = gpcl6Places(file, dir);
  std::size_t far = 0;
  for (std::size_t i = 0; i < ours.size() && i < theirs.size(); i++)
    if (ours[i].page != theirs[i].page || std::fabs(ours[i].x - theirs[i].x) > 1 ||
        std::fabs(ours[i].y - theirs[i].y) > 1) {
      if (far++ == 0)
        std::printf("%s: character %zu at %.2f,%.2f on page %d, gpcl6 %.0f,%.0f on page %d\n",
                    what, i, ours[i].x, ours[i].y, ours[i].page + 1, theirs[i].x, theirs[i].y,
                    theirs[i].page + 1);
    }
  std::printf("%s: %zu characters, gpcl6 %zu, %zu more than 1 point from gpcl6's\n", what,
              ours.size(), theirs.size(), far);
  return far == 0 && ours.size() == theirs.size();
}

// A job of every move, margin and page set-up the interpreter knows.
std::string movesJob() {
  const std::string e = "\x1b";
  return e + "E" + e + "(8U" + e + "(s0p10h12v0s0b3T" + e + "&l.16C" + e + "&k.4HAa\tB\bC\r" + e +
         "*p+50Y" + e + "&a5L\rDd" + e + "&a3CE" + e + "&a+2RF" + e + "&a360VG" + e + "&a720HH" +
         e + "*p100x200YI\r\nJK\n" + e + "&l6DL\r\nM" + e + "&l2EN\fO" + e + "&l1OP\r\nQR" + e +
         "&a10CS" + e + "*p300Y T\f" + e + "&l2OU" + e + "*p50x60YV" + e + "&l3OW" + e +
         "*p+20YXY" + e + "&l0O" + e + "&l26AZ" + e + "(s0p12h10v3Tab" + e +
         "&a9Mcdefghijklmnop\rqrs\f";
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

  std::printf("job: %zu bytes, %d pages\n", job.size(), pages);
  std::printf("PNG pages at 150 dpi: %.1f ms (median of %d), peak memory %ld KiB\n", median(png),
              runs, peak);
  std::printf("PDF: %.1f ms\n", median(pdf));
  std::printf("fc-match Courier: %.1f ms; PDF / fc-match = %.2f (target at most 5)\n",
              median(fcMatch), median(pdf) / median(fcMatch));
  bool met = median(pdf) <= 5 * median(fcMatch) && peak <= 64 * 1024;
  if (interpreter) {
    std::string fixture = argc > 2 ? argv[2] : "tests/fixtures/ljii-list.cap";
    std::FILE* f = std::fopen(fixture.c_str(), "rb");
    std::string example;
    for (int c; f && (c = std::fgetc(f)) != EOF;) example += (char)c;
    if (f) std::fclose(f);
    if (example.empty()) std::printf("%s: can't be read\n", fixture.c_str());
    met = samePlaces("the LaserJet example", example, dir) && met;
    met = samePlaces("every move", movesJob(), dir) && met;
    std::printf("gpcl6 at 150 dpi: %.1f ms; PNG / gpcl6 = %.2f (target below 1)\n", median(gpcl6),
                median(png) / median(gpcl6));
    met = met && median(png) < median(gpcl6);
  } else {
    std::printf("gpcl6 is not on PATH: the PNG pages are not compared\n");
  }
  std::printf("peak memory target: at most 65536 KiB\n");
  if (std::system(("rm -rf '" + dir + "'").c_str()) != 0) return 1;
  return met ? 0 : 1;
}
