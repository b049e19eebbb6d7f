// PRF to description text. Besides "no crash": the conversion writes text
// in proportion to the file (no byte read gives more than a few
// characters), the part it keeps after damage included.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "pendrel/prf/prf_to_prt.h"

namespace {
Sink text;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  text.text = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Source in = sourceOver(data, size);
  TextResult r = fuzz::run([&] { return convertPrfToPrt(&in, &text); });
  FUZZ_CHECK(r != TextResult::kFailed);  // damage is reported and its text kept
  // The widest forms: a width-table word as "-32768\r\n " (9 for 2 bytes),
  // a string byte as a three-digit escape (4 for 1); the count lines and
  // quotes are the fixed part.
  long written = (long)text.bytes.size;
  FUZZ_CHECK(written <= 5 * (long)size + 32);
  return 0;
}
