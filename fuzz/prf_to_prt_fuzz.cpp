// PRF to description text. Besides "no crash": a damaged file gives its
// report and no text; the text is in proportion to the file (no byte read
// gives more than a few characters); and of a file that an independent
// walk (fuzz/prf_walk.h) finds as the compile writes it, with a colour
// section, the conversion warns exactly where the walk says an item cannot
// come back, and a text without a warning compiles to the same bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/prf_walk.h"
#include "pendrel/prf/prf_reader.h"
#include "pendrel/prf/prf_to_prt.h"
#include "pendrel/prf/prt_to_prf.h"

namespace {
Sink text, again;
Description described;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  text.text = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Source in = sourceOver(data, size);
  TextResult r = fuzz::run([&] { return convertPrfToPrt(&in, "fuzz.prf", &text); });
  FUZZ_CHECK(r != TextResult::kFailed);
  FUZZ_CHECK(r != TextResult::kDamaged || text.bytes.size == 0);
  // The widest forms: a width-table word as "-32768\r\n " (9 for 2 bytes),
  // a string byte as a three-digit escape (4 for 1), a name's or the
  // commentary's quote doubled (2 for 1); the count lines and quotes are
  // the fixed part.
  long written = (long)text.bytes.size;
  FUZZ_CHECK(written <= 5 * (long)size + 32);

  fuzz::PrfShape shape;
  if (!fuzz::walkPrf(std::string((const char*)data, size), &shape)) return 0;
  PrfRead damage;
  FUZZ_CHECK(readPrf(data, size, &described, &damage));
  prfCountTables(described, &damage);
  FUZZ_CHECK(damage.damage == PrfDamage::kNone && r != TextResult::kDamaged);
  FUZZ_CHECK(described.version == shape.version && described.fontCount == shape.fonts);
  FUZZ_CHECK(described.entryCount == (shape.colorAttrs < 0 ? 0 : shape.colorAttrs));
  if (shape.colorAttrs < 0) return 0;  // the text always has a count line
  FUZZ_CHECK((r == TextResult::kWhole) == shape.roundTrips);
  if (r != TextResult::kWhole) return 0;
  static Source back;
  back = sourceOver(text.bytes.data, text.bytes.size);
  FUZZ_CHECK(fuzz::run([&] { return convertPrtToPrf(&back, &again); }));
  FUZZ_CHECK(again.bytes.size == size && std::memcmp(again.bytes.data, data, size) == 0);
  return 0;
}
