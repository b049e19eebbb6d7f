#include "pendrel/check/prf_check.h"

#include "pendrel/check/check.h"
#include "pendrel/console/console.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/prf_reader.h"
#include "pendrel/prf/prf_to_prt.h"

namespace {
constexpr int kContextBytes = 100;  // what a parse-error report shows

// The damage report of the text conversion, then a line end unless the
// bytes it showed end with one.
void damaged(const Description& d, const PrfRead& r, const Source* in) {
  reportPrfDamage(d, r, in);
  if (r.damage != PrfDamage::kTooNew) {
    std::size_t from = r.offset, shown = 0;
    while (shown < (std::size_t)kContextBytes && from + shown < in->size &&
           in->data[from + shown] != kPrfEndOfText)
      shown++;
    if (shown == 0 || in->data[from + shown - 1] != '\n') consolePrintf("\n");
  }
}

void checkOneFont(Check* check, const DescFont& f) {
  CheckFont font{};
  std::int16_t widths[kWidthEntries] = {};
  font.name = (const char*)f.name.bytes;
  font.nameLength = f.name.length;
  font.height = f.height;
  font.style = f.style;
  font.pitch = f.pitch;
  font.hasWidths = f.pitch <= 0;
  if (font.hasWidths) {
    for (int c = 0; c < f.widthEntries; c++) widths[c] = descWidth(f, c);
    font.widths = widths;
  }
  font.selectString = f.select;
  checkFont(check, &font);
}

void checkOneEntry(Check* check, const DescEntry& e) {
  CheckEntry entry{};
  entry.name = (const char*)e.name.bytes;
  entry.nameLength = e.name.length;
  entry.attrString = e.attr;
  checkEntry(check, &entry);
}
}  // namespace

int checkPrf(const char* fileName, PrinterFamily family, Source* in) {
  Check check;
  checkBegin(&check, fileName, family, CheckSource::kPrf);
  Description d;
  PrfRead r;
  readPrf(in->data, in->size, &d, &r);
  prfCountTables(d, &r);
  bool commentaryWhole = !(r.damage == PrfDamage::kEndedEarly && r.part == PrfPart::kCommentary);
  if (commentaryWhole)
    checkCommentary(&check, (const char*)d.commentary.bytes, d.commentary.length, TextPlace{});
  for (int i = 0; i < d.fontCount; i++) checkOneFont(&check, d.fonts[i]);
  // A wrong width table count ends the reading before the entries.
  if (r.damage != PrfDamage::kTableCount)
    for (int j = 0; j < d.entryCount; j++) checkOneEntry(&check, d.entries[j]);
  if (r.damage != PrfDamage::kNone) {
    damaged(d, r, in);
    checkCountError(&check);
  }
  return checkEnd(&check);
}
