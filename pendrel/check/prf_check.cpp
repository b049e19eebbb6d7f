/*
 * Reads the whole PRF file into a Description first, then passes its commentary, fonts and entries
 * to one Check, from which checkEnd gives the status. Damage met while reading does not stop the
 * checks of what was read.
 */
#include "pendrel/check/prf_check.h"

#include "pendrel/check/check.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/prf_reader.h"
#include "pendrel/prf/prf_to_prt.h"

int checkPrf(const char* fileName, PrinterFamily family, Source* in,
             const WidthComparison* widths) {
  Check check;
  checkBegin(&check, fileName, family, CheckSource::kPrf, widths);
  Description d;
  PrfRead r;
  readPrf(in->data, in->size, &d, &r);
  prfCountTables(d, &r);
  // A commentary that the end of the file cuts off is skipped, since its end was never found;
  // damage further on leaves it to be checked.
  bool commentaryWhole = !(r.damage == PrfDamage::kEndedEarly && r.part == PrfPart::kCommentary);
  if (commentaryWhole)
    checkCommentary(&check, (const char*)d.commentary.bytes, d.commentary.length, TextPlace{});
  for (int i = 0; i < d.fontCount; i++) {
    std::int16_t widths[kWidthEntries];
    CheckFont font = checkFontOf(d.fonts[i], widths);
    checkFont(&check, &font);
  }
  // A wrong width table count ends the reading before the entries.
  if (r.damage != PrfDamage::kTableCount)
    for (int j = 0; j < d.entryCount; j++) {
      CheckEntry entry = checkEntryOf(d.entries[j]);
      checkEntry(&check, &entry);
    }
  if (r.damage != PrfDamage::kNone) {
    reportPrfDamage(d, r, in);
    checkCountError(&check);
  }
  return checkEnd(&check);
}
