/*
 * Checks a description text by running the conversion to PRF with an observer, whose callbacks
 * copy each record into the form the checks take. The state is one static Reading, since the exit
 * step takes no argument; so one check runs at a time. A good text ends at checkPrt's own
 * checkEnd, a parse error in the exit step, and reading.active keeps the two from both printing a
 * summary.
 */
#include "pendrel/check/prt_check.h"

#include <cstring>

#include "pendrel/check/check.h"
#include "pendrel/prf/prt_to_prf.h"
#include "runtime/exit.h"

namespace {
struct Reading {
  const Source* in;
  PlaceCursor cursor;  // the parts come in file order
  bool active;         // the compile is reading: a parse error ends the check
  Sink prf;            // what the compile builds, never written
};
Reading reading;

TextPlace placeOf(std::size_t offset) {
  return sourcePlaceAfter(reading.in, &reading.cursor, offset);
}

void onCommentary(void*, const char* text, std::size_t length, std::size_t at) {
  checkCommentary(text, length, placeOf(at));
}

void onFont(void*, const PrtFontRead* read) {
  const FontRecord* f = read->font;
  CheckFont font{};
  font.name = f->name;
  font.nameLength = std::strlen(f->name);
  font.height = f->height;
  font.style = f->style;
  font.pitch = f->pitch;
  font.hasWidths = read->widths != nullptr;
  font.widths = read->widths;
  font.selectString = f->selectString;
  // Places are asked for in file order, as the shared cursor expects. That is why commentPlace is
  // taken before widthsPlace, though it is used later.
  font.namePlace = placeOf(read->nameAt);
  font.selectPlace = placeOf(read->select.at);
  TextPlace commentPlace = placeOf(read->comment.at);
  if (font.hasWidths) font.widthsPlace = placeOf(read->widthsAt);
  checkRawString(CheckString::kSelect, read->select.text, read->select.length, font.selectPlace);
  checkRawString(CheckString::kFontComment, read->comment.text, read->comment.length,
                 commentPlace);
  checkFont(&font);
}

void onEntry(void*, const PrtEntryRead* read) {
  const ColorAttrRecord* e = read->entry;
  CheckEntry entry{};
  entry.name = e->name;
  entry.nameLength = std::strlen(e->name);
  entry.attrString = e->attrString;
  entry.namePlace = placeOf(read->nameAt);
  entry.attrPlace = placeOf(read->attr.at);
  // Taken before the string checks for the same reason as in onFont: name, attribute string,
  // comment.
  TextPlace commentPlace = placeOf(read->comment.at);
  checkRawString(CheckString::kAttr, read->attr.text, read->attr.length, entry.attrPlace);
  checkRawString(CheckString::kEntryComment, read->comment.text, read->comment.length,
                 commentPlace);
  checkEntry(&entry);
}

// The compile ends the program at a parse error, after its report: the
// error counts, and the summary comes last.
void summaryAfterError() {
  if (!reading.active) return;
  // Cleared first, so that a second run of this step would add no second summary.
  reading.active = false;
  checkCountError();
  checkEnd();
}
}  // namespace

int checkPrt(PrinterFamily family, Source* in) {
  checkBegin(in->name ? in->name : "", family, CheckSource::kPrt);
  reading.in = in;
  reading.cursor = PlaceCursor{0, {1, 1}};
  reading.active = true;
  // Has to be in place before the conversion, which may end the program instead of returning.
  exitAddStep(summaryAfterError);
  static const PrtObserver observer = {nullptr, onCommentary, onFont, onEntry};
  convertPrtToPrf(in, &reading.prf, &observer);
  // From here on the exit step does nothing, so a later exit does not repeat the summary.
  reading.active = false;
  return checkEnd();
}
