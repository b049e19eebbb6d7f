#include "pendrel/prf/prt_to_prf.h"

#include "pendrel/console/console.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/prf_writer.h"
#include "pendrel/prf/prt_parse.h"

namespace {
void noRoom() { consolePrintf("No more room in memory for the output\n"); }

// The warnings as the compile shows them. It used to read a description
// that fits version 2 a second time, to write it, and the warnings of the
// font section came again then; users' logs hold them so.
void showWarnings(const Description& d, const PrtResult& r) {
  for (int i = 0; i < r.warningsInFonts; i++) printEscapeWarning(r.warnings[i]);
  if (r.fontsRead && prfVersionFor(d) == 2)
    for (int i = 0; i < r.warningsInFonts; i++) printEscapeWarning(r.warnings[i]);
  for (int i = r.warningsInFonts; i < r.warningCount; i++) printEscapeWarning(r.warnings[i]);
}

// The numeric escapes that are read otherwise than written (\27E, \300),
// each with the check's finding at its string's place; the bytes stored
// stay as the reading takes them.
void showOddNumbers(const Source* in, const Description& d, const PrtResult& r) {
  if (!r.oddNumbers) return;  // the reading met none
  PlaceCursor cursor{0, {1, 1}};
  auto walk = [&](PrtString which, std::size_t at) {
    char raw[kCountedBytes];
    std::size_t length;
    if (!prtRawString(in, at, raw, &length)) return;
    TextPlace place = sourcePlaceAfter(in, &cursor, at);
    OddEscape escape;
    for (std::size_t from = 0; findOddEscape(raw, length, &from, &escape);) {
      if (!escape.numeric) continue;  // an unknown escape has a warning of its own
      char finding[128];
      oddEscapeFinding(finding, sizeof finding, which, raw, escape, TextForm::kShown);
      reportWarningAt(in->name, place, finding);
    }
  };
  for (int i = 0; i < d.fontCount; i++) {
    walk(PrtString::kSelect, d.fonts[i].selectAt);
    walk(PrtString::kFontComment, d.fonts[i].commentAt);
  }
  for (int j = 0; j < d.entryCount; j++) {
    walk(PrtString::kAttr, d.entries[j].attrAt);
    walk(PrtString::kEntryComment, d.entries[j].commentAt);
  }
}
}  // namespace

bool convertPrtToPrf(Source* in, Sink* out, Bytes* heldInput) {
  sinkReset(out);
  // Room for the largest valid result before anything is read: the input's
  // own block, taken over once the input is done with, or the sink's.
  bool intoInput = heldInput && heldInput->capacity >= kPrfMaxBytes;
  if (!intoInput && !sinkExpect(out, kPrfMaxBytes)) {
    noRoom();
    return false;
  }
  Description d;
  PrtResult r;
  bool read = parsePrt(in, &d, &r);
  showWarnings(d, r);
  showOddNumbers(in, d, r);
  if (!read) {
    reportParseError(r.error, in);
    return false;
  }
  if (r.unread) reportWarningAt(in->name, sourcePlace(in, r.unreadAt), kUnreadTextWarning);
  if (intoInput) {  // nothing reads the input from here on
    bytesFree(&out->bytes);
    out->bytes = *heldInput;
    out->bytes.size = 0;
    *heldInput = Bytes();
    in->data = nullptr;
    in->size = in->pos = in->tokenStart = 0;
  }
  if (writePrf(d, prfVersionFor(d), out)) return true;
  noRoom();
  return false;
}
