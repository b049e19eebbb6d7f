// PRF through the font listing, as the list mode runs it: the commentary
// to the console, the printer's reset and font 0, then the summary to the
// printer's job, which stays in memory. The first byte chooses the printer
// type (either command family, custom types too); the rest is the file.
// AddressSanitizer watches the reads; the harness checks that a file that
// is not whole is reported in both passes and leaves nothing of a summary
// in the job, that a whole one is printed from the reset to the reset,
// that the printer gets an amount in proportion to the file, and that a
// run leaves nothing open.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "pendrel/printer/channel.h"
#include "pendrel/printer/commands.h"
#include "pendrel/printer/listing.h"
#include "pendrel/settings/settings.h"

namespace {
ListedFile listed;
Printer printer;
Bytes job;
Bytes expected;
std::FILE* null;

bool endsWith(const char* text, std::size_t size, const char* end) {
  std::size_t n = std::strlen(end);
  return size >= n && std::memcmp(text + size - n, end, n) == 0;
}

int count(const char* text, std::size_t size, const char* what) {
  int n = 0;
  std::size_t w = std::strlen(what);
  for (std::size_t at = 0; at + w <= size; at++)
    if (std::memcmp(text + at, what, w) == 0) n++;
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  null = std::fopen("/dev/null", "w");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Settings settings{portOfWord(0x80), printerKindOfType((std::uint16_t)(0x100 | data[0])),
                    kDefaultTimeLimits};
  prStart(&printer, settings);
  char* console = nullptr;
  std::size_t consoleSize = 0;
  std::FILE* out = open_memstream(&console, &consoleSize);
  FUZZ_CHECK(out != nullptr);
  termSetOutput(out);
  const int freeFd = fuzz::lowestFreeFd();
  bool whole = fuzz::run([&] {
    listRead(&listed, data + 1, size - 1, "a.prf");
    return listFontSummary(&printer, listed, false);
  });
  termSetOutput(null);
  std::fclose(out);
  prTakeJob(&printer, &job);  // what the printer would get
  FUZZ_CHECK(fuzz::lowestFreeFd() == freeFd);

  // Each pass reports a rejected file, the second last of all.
  const char* rejected = "native fonts not available.\r\n";
  if (!whole) {
    FUZZ_CHECK(endsWith(console, consoleSize, rejected));
    FUZZ_CHECK(count(console, consoleSize, rejected) >= 2);
  }
  std::free(console);

  // The job begins with the reset; a rejected file adds only the default
  // font, a whole one ends with a form feed and the reset.
  prReset(&printer);
  if (!whole) prSelectFont(&printer, nullptr, -1);
  prTakeJob(&printer, &expected);
  if (!whole) {
    FUZZ_CHECK(job.size == expected.size && std::memcmp(job.data, expected.data, job.size) == 0);
  } else {
    FUZZ_CHECK(job.size > 2 * expected.size);
    FUZZ_CHECK(std::memcmp(job.data, expected.data, expected.size) == 0);
    FUZZ_CHECK(job.data[job.size - expected.size - 1] == 0x0C);
    FUZZ_CHECK(std::memcmp(job.data + job.size - expected.size, expected.data, expected.size) == 0);
  }
  // Per record at most a label, the sample line, two selections of at most
  // 255 bytes each, the default font and the moves; every other byte of the file is shown at
  // most once: in at most four characters, a tab's eight blanks, or a line
  // end (with a form feed now and then).
  FUZZ_CHECK((long)job.size <= 1024 + 115 * 1024 + 32 * (long)size);
  return 0;
}
