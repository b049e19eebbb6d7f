/*
 * Parses a description text once, then hands its commentary, fonts and entries to the checks,
 * together with the places of their tokens. Byte offsets become places through one cursor in Text
 * that carries on from the last place asked for, so the helpers must ask in ascending order. When
 * the parse fails, what was read is still checked first; then the error is reported and counted.
 */
#include "pendrel/check/prt_check.h"

#include "pendrel/check/check.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/prt_parse.h"

namespace {
// The text being checked; the places are asked for in file order.
struct Text {
  Check* check;
  Source* in;
  PlaceCursor cursor;
  bool oddEscapes;  // the reading met an unknown escape or an odd number
};

TextPlace placeOf(Text& t, std::size_t offset) {
  return sourcePlaceAfter(t.in, &t.cursor, offset);
}

// The escapes of the string token at `at` as it is written.
void checkRaw(Text& t, PrtString which, std::size_t at, TextPlace quote) {
  if (!t.oddEscapes) return;  // no string holds one
  char raw[kCountedBytes];
  std::size_t length;
  if (prtRawString(t.in, at, raw, &length)) checkRawString(t.check, which, raw, length, quote);
}

void checkOneFont(Text& t, const DescFont& f) {
  std::int16_t widths[kWidthEntries];
  CheckFont font = checkFontOf(f, widths);
  font.namePlace = placeOf(t, f.nameAt);
  font.selectPlace = placeOf(t, f.selectAt);
  // Taken before the widths' place, not next to its use below, because the cursor has to meet the
  // offsets in ascending order.
  TextPlace commentPlace = placeOf(t, f.commentAt);
  if (font.hasWidths) font.widthsPlace = placeOf(t, f.widthsAt);
  checkRaw(t, PrtString::kSelect, f.selectAt, font.selectPlace);
  checkRaw(t, PrtString::kFontComment, f.commentAt, commentPlace);
  checkFont(t.check, &font);
}

void checkOneEntry(Text& t, const DescEntry& e) {
  CheckEntry entry = checkEntryOf(e);
  entry.namePlace = placeOf(t, e.nameAt);
  entry.attrPlace = placeOf(t, e.attrAt);
  TextPlace commentPlace = placeOf(t, e.commentAt);
  checkRaw(t, PrtString::kAttr, e.attrAt, entry.attrPlace);
  checkRaw(t, PrtString::kEntryComment, e.commentAt, commentPlace);
  checkEntry(t.check, &entry);
}
}  // namespace

int checkPrt(PrinterFamily family, Source* in, const WidthComparison* widths) {
  Check check;
  checkBegin(&check, in->name ? in->name : "", family, CheckSource::kPrt, widths);
  Description d;
  PrtResult result;
  bool read = parsePrt(in, &d, &result);
  // One warning or odd number anywhere in the text turns the raw string checks on for all its
  // strings.
  Text t{&check, in, PlaceCursor{0, {1, 1}}, result.oddNumbers || result.warningCount > 0};
  if (d.commentary.bytes)
    checkCommentary(&check, (const char*)d.commentary.bytes, d.commentary.length,
                    placeOf(t, d.commentaryAt));
  for (int i = 0; i < d.fontCount; i++) checkOneFont(t, d.fonts[i]);
  for (int j = 0; j < d.entryCount; j++) checkOneEntry(t, d.entries[j]);
  if (result.unread) checkUnreadText(&check, placeOf(t, result.unreadAt));
  if (!read) {
    reportParseError(result.error, in);
    // reportParseError is not given the Check, so the error is added to its count here, before
    // checkEnd makes the status.
    checkCountError(&check);
  }
  return checkEnd(&check);
}
