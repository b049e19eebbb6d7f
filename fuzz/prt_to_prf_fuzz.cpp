// Description text to PRF. Besides "no crash": a text that converts, and
// whose PRF meets the round-trip conditions, must come back through the
// text form as the same bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/prf_walk.h"
#include "pendrel/console/console.h"
#include "pendrel/prf/prf_to_prt.h"
#include "pendrel/prf/prt_to_prf.h"

namespace {
char inName[kNameCapacity];
char outName[kNameCapacity];

int toPrf(const char* prt, const char* prf) {
  std::snprintf(inName, sizeof inName, "%s", prt);
  std::snprintf(outName, sizeof outName, "%s", prf);
  unlink(prf);
  return fuzz::runCatching([] { convertPrtToPrf(inName, outName, sizeof inName, true); });
}

int toText(const char* prf, const char* prt) {
  std::snprintf(inName, sizeof inName, "%s", prf);
  std::snprintf(outName, sizeof outName, "%s", prt);
  unlink(prt);
  return fuzz::runCatching([] { convertPrfToPrt(inName, outName, sizeof inName); });
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeFile(fuzz::path("a.prt"), data, size);
  int status = toPrf(fuzz::path("a.prt"), fuzz::path("a.prf"));
  FUZZ_CHECK(status == -1 || status == 1);
  if (status != -1) return 0;
  FUZZ_CHECK(fuzz::freeStreams() == fuzz::baselineStreams());

  std::string first = fuzz::readFile(fuzz::path("a.prf"));
  fuzz::PrfShape shape;
  FUZZ_CHECK(fuzz::walkPrf(first, &shape));  // the writer's own output is well formed
  FUZZ_CHECK(shape.version == 2 || shape.version == 4);
  if (!shape.roundTrips) return 0;

  FUZZ_CHECK(toText(fuzz::path("a.prf"), fuzz::path("b.prt")) == -1);
  FUZZ_CHECK(toPrf(fuzz::path("b.prt"), fuzz::path("b.prf")) == -1);
  FUZZ_CHECK(fuzz::readFile(fuzz::path("b.prf")) == first);
  FUZZ_CHECK(fuzz::freeStreams() == fuzz::baselineStreams());
  return 0;
}
