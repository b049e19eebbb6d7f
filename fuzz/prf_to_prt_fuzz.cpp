// PRF to description text. Besides "no crash": the conversion writes text
// in proportion to the file (no byte read gives more than a few
// characters), the part it keeps after damage included; and a file that an
// independent walk (fuzz/prf_walk.h) finds as the compile writes it is
// read whole, with its counts.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/prf_walk.h"
#include "pendrel/prf/prf_reader.h"
#include "pendrel/prf/prf_to_prt.h"

namespace {
Sink text;
Description described;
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

  fuzz::PrfShape shape;
  if (!fuzz::walkPrf(std::string((const char*)data, size), &shape)) return 0;
  PrfRead damage;
  FUZZ_CHECK(readPrf(data, size, &described, &damage));
  prfCountTables(described, &damage);
  FUZZ_CHECK(damage.damage == PrfDamage::kNone && r == TextResult::kWhole);
  FUZZ_CHECK(described.version == shape.version && described.fontCount == shape.fonts);
  FUZZ_CHECK(described.entryCount == (shape.colorAttrs < 0 ? 0 : shape.colorAttrs));
  return 0;
}
