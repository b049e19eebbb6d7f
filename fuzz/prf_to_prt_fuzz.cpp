// PRF to description text. Besides "no crash": the conversion ends with
// status 1 or returns, leaves no stream open, and writes text in proportion
// to the file (no byte read gives more than a few characters).
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "pendrel/console/console.h"
#include "pendrel/prf/prf_to_prt.h"

namespace {
char inName[kNameCapacity];
char outName[kNameCapacity];
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeFile(fuzz::path("a.prf"), data, size);
  unlink(fuzz::path("a.prt"));
  std::snprintf(inName, sizeof inName, "%s", fuzz::path("a.prf"));
  std::snprintf(outName, sizeof outName, "%s", fuzz::path("a.prt"));
  int status = fuzz::runCatching([] { convertPrfToPrt(inName, outName, sizeof inName); });
  FUZZ_CHECK(status == -1 || status == 1);
  if (status == -1) FUZZ_CHECK(fuzz::freeStreams() == fuzz::baselineStreams());
  // The widest forms: a width-table word as "-32768\r\n " (9 for 2 bytes),
  // a string byte as a three-digit escape (4 for 1); the count lines and
  // quotes are the fixed part.
  long written = fuzz::fileSize(fuzz::path("a.prt"));
  FUZZ_CHECK(written >= 0);
  FUZZ_CHECK(written <= 5 * (long)size + 32);
  return 0;
}
