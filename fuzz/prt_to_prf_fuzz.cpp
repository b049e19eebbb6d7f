// Description text to PRF. Besides "no crash": a text that converts, and
// whose PRF meets the round-trip conditions, must come back through the
// text form, without a warning, as the same bytes. The checker reads the
// same text and must end as the compile ends: with status 1 after the
// compile's parse error, and with a status of its own for a text that
// compiles.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/prf_walk.h"
#include "pendrel/check/prt_check.h"
#include "pendrel/prf/prf_to_prt.h"
#include "pendrel/prf/prt_to_prf.h"

namespace {
Sink prf, text, again;

bool toPrf(const void* bytes, std::size_t size, Sink* out) {
  Source in = sourceOver(bytes, size);
  return fuzz::run([&] { return convertPrtToPrf(&in, out); });
}

std::string bytesOf(const Sink& s) { return std::string((const char*)s.bytes.data, s.bytes.size); }

// The check in the family the input's length picks: its status.
int check(const void* bytes, std::size_t size) {
  Source in = sourceOver(bytes, size);
  in.name = "fuzz.prt";
  PrinterFamily family = size % 2 ? PrinterFamily::kCanon : PrinterFamily::kHp;
  return fuzz::run([&] { return checkPrt(family, &in, nullptr); });
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  text.text = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bool compiled = toPrf(data, size, &prf);
  int checked = check(data, size);
  if (!compiled) {
    FUZZ_CHECK(checked == 1);
    return 0;
  }
  FUZZ_CHECK(checked == 0 || checked == 1);

  std::string first = bytesOf(prf);
  fuzz::PrfShape shape;
  FUZZ_CHECK(fuzz::walkPrf(first, &shape));  // the writer's own output is well formed
  FUZZ_CHECK(shape.version == 2 || shape.version == 4);
  if (!shape.roundTrips) return 0;

  static Source in;
  in = sourceOver(prf.bytes.data, prf.bytes.size);
  FUZZ_CHECK(fuzz::run([&] { return convertPrfToPrt(&in, "fuzz.prf", &text); }) ==
             TextResult::kWhole);
  FUZZ_CHECK(toPrf(text.bytes.data, text.bytes.size, &again));
  FUZZ_CHECK(bytesOf(again) == first);
  return 0;
}
