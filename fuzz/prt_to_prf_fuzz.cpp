// Description text to PRF. Besides "no crash": a text that converts, and
// whose PRF meets the round-trip conditions, must come back through the
// text form as the same bytes. The checker reads the same text and must
// end as the compile ends: a status of its own when the compile returns,
// the compile's parse error (status 1) when it does not.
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

int toPrf(const void* bytes, std::size_t size, Sink* out) {
  static Source in;
  in = sourceOver(bytes, size);
  static Sink* to;
  to = out;
  return fuzz::runCatching([] { convertPrtToPrf(&in, to); });
}

std::string bytesOf(const Sink& s) { return std::string((const char*)s.bytes.data, s.bytes.size); }

// The check in the family the input's length picks; its status, or 2 + the
// exit status when it ended the program.
int check(const void* bytes, std::size_t size) {
  static Source in;
  in = sourceOver(bytes, size);
  in.name = "fuzz.prt";
  static int status;
  status = -1;
  PrinterFamily family = size % 2 ? PrinterFamily::kCanon : PrinterFamily::kHp;
  int exited = fuzz::runCatching([family] { status = checkPrt(family, &in); });
  return exited == -1 ? status : 2 + exited;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  text.text = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int status = toPrf(data, size, &prf);
  FUZZ_CHECK(status == -1 || status == 1);
  int checked = check(data, size);
  if (status != -1) {
    FUZZ_CHECK(checked == 2 + 1);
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
  bool whole = false;
  FUZZ_CHECK(fuzz::runCatching([&] { whole = convertPrfToPrt(&in, &text); }) == -1);
  FUZZ_CHECK(whole);
  FUZZ_CHECK(toPrf(text.bytes.data, text.bytes.size, &again) == -1);
  FUZZ_CHECK(bytesOf(again) == first);
  return 0;
}
