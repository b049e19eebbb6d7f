// PRF through the font listing, as the list mode runs it: level 1 to the
// console, then level 3 to the printer's job, which stays in memory. The first byte
// chooses the printer type (either command family, custom types too); the
// rest is the file. AddressSanitizer watches the tables; the harness checks
// that the printer gets an amount in proportion to the file and that a run
// leaves nothing allocated or open.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "pendrel/printer/channel.h"
#include "pendrel/printer/commands.h"
#include "pendrel/printer/listing.h"
#include "pendrel/settings/settings.h"

namespace {
long printed = 0;
Source prf;
Bytes job;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  portWord = 0x80;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  printerType = (std::uint16_t)(0x100 | data[0]);
  prf = sourceOver(data + 1, size - 1);
  const int freeFd = fuzz::lowestFreeFd();
  int status = fuzz::runCatching([] {
    loadNativeFonts(&prf, "a.prf", 1);
    prSelectFont(0);
    loadNativeFonts(&prf, "a.prf", 3);
  });
  prTakeJob(&job);  // what the printer would get
  printed = (long)job.size;
  FUZZ_CHECK(status == -1);  // a damaged file is reported, never fatal
  FUZZ_CHECK(fuzz::lowestFreeFd() == freeFd);
  // Per record at most a label, the sample line and two selections of at
  // most 255 bytes each; every other byte of the file is shown at most once.
  FUZZ_CHECK(printed <= 1024 + 115 * 1024 + 2 * (long)size);
  clearNativeTables();
  return 0;
}
