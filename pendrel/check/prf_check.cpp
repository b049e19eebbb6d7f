/*
 * Reads a PRF from the Source in file order and hands the commentary, then the fonts, then the
 * entries to the shared checks as it goes, without building the whole file in memory first. The
 * small readers advance in->pos and return false once they have reported an early end, so walk
 * just returns. checkPrf calls checkBegin before the walk and checkEnd after it, whichever way the
 * walk ended.
 */
#include "pendrel/check/prf_check.h"

#include <cstdint>
#include <cstring>

#include "pendrel/check/check.h"
#include "pendrel/console/console.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/reader.h"

namespace {
constexpr int kContextBytes = 100;  // what a parse-error report shows

// The damage report of the text conversion, then a line end unless the
// bytes it showed end with one.
void damaged(const char* message, Source* in) {
  // Measured before the report, so the result does not depend on in->pos afterwards. With "x\n"
  // left, shown is 2 and the last byte is a line feed, so none is added; with nothing left, shown
  // is 0 and one is.
  std::size_t from = in->pos, shown = 0;
  while (shown < (std::size_t)kContextBytes && from + shown < in->size &&
         in->data[from + shown] != kPrfEndOfText)
    shown++;
  reportParseError(message, in);
  if (shown == 0 || in->data[from + shown - 1] != '\n') consolePrintf("\n");
  checkCountError();
}

const char kEndOfFile[] = "Invalid .prf file format (unexpected end of file)";

// Each read below is false when the file ends, the damage reported.
bool byteAt(Source* in, int* value) {
  *value = prfReadByte(in);
  if (*value >= 0) return true;
  damaged(kEndOfFile, in);
  return false;
}

bool wordAt(Source* in, int* value) {
  // The end of the file shows in the sign of w, not of *value: the word 0xFFFE is a good read and
  // is stored as -2.
  int w = prfReadWord(in);
  *value = (std::int16_t)(std::uint16_t)w;
  if (w >= 0) return true;
  damaged(kEndOfFile, in);
  return false;
}

// A terminated text, and the 0x00 after it.
bool textAt(Source* in, const char** text, std::size_t* length) {
  bool terminated;
  *text = (const char*)in->data + in->pos;
  *length = prfTextLength(in, &terminated);
  // With no terminator before the end of the file, nothing is left after the text, and byteAt
  // reports the end.
  in->pos += *length;
  int zero;
  return byteAt(in, &zero);
}

// A counted string, where it stands in the file.
bool countedAt(Source* in, const std::uint8_t** counted) {
  *counted = in->data + in->pos;
  int n;
  if (!byteAt(in, &n)) return false;
  // A count of 5 with 4 bytes left moves pos to the end, so that byteAt fails there and makes the
  // report. On success *counted points at the count byte, not at the text.
  if (sourceLeft(in) < (std::size_t)n) {
    in->pos = in->size;
    return byteAt(in, &n);
  }
  in->pos += (std::size_t)n;
  return true;
}

bool widthsAt(Source* in, std::int16_t* widths, int entries) {
  // Versions with fewer than 256 entries leave the upper part 0, so widths needs room for 256
  // whatever entries is.
  std::memset(widths, 0, 256 * sizeof *widths);
  if (sourceLeft(in) < 2 * (std::size_t)entries) {
    in->pos = in->size;
    int w;
    return wordAt(in, &w);
  }
  prfWordsFromBytes(widths, in->data + in->pos, entries);
  in->pos += 2 * (std::size_t)entries;
  return true;
}

void walk(Source* in) {
  const char* commentary;
  std::size_t commentaryLength;
  if (!textAt(in, &commentary, &commentaryLength)) return;
  checkCommentary(commentary, commentaryLength, TextPlace{});

  int mark, version;
  if (!byteAt(in, &mark) || !byteAt(in, &version)) return;
  // The result is not looked at: if the file ends here, the read of the font count reports it.
  if (prfHasMinorVersion(version)) prfReadByte(in);
  if (version > kPrfMaxVersion) {
    consolePrintf("Incompatible PRF file version (%d), requires new Pendrel version.\n", version);
    checkCountError();
    return;
  }
  int entries = prfTableEntries(version);

  int fontCount, tablesExpected;
  if (!byteAt(in, &fontCount)) return;
  if (fontCount > kPrfMaxFonts) return damaged("Invalid .prf file format (number of fonts)", in);
  if (!byteAt(in, &tablesExpected)) return;

  for (int i = 0; i < fontCount; i++) {
    // f points into the file's bytes and at this iteration's widths array, so what it holds is
    // good only during checkFont.
    CheckFont f{};
    std::int16_t widths[256];
    int extraWord, modeFlag;
    const std::uint8_t* comment;
    // The && chain reads in file order and stops at the first failure. Fields that are not
    // checked, such as extraWord and comment, are still read to reach the next one.
    if (!textAt(in, &f.name, &f.nameLength) || !byteAt(in, &f.height) || !byteAt(in, &f.style) ||
        !wordAt(in, &extraWord) || !wordAt(in, &f.pitch) || !byteAt(in, &modeFlag) ||
        !countedAt(in, &f.selectString) || !countedAt(in, &comment))
      return;
    f.hasWidths = f.pitch <= 0;
    if (f.hasWidths) {
      // Counts down from the header's number: 2 declared with one table found leaves 1, and more
      // tables than declared go below 0. Both are reported after the loop.
      tablesExpected--;
      if (!widthsAt(in, widths, entries)) return;
      f.widths = widths;
    }
    checkFont(&f);
  }
  if (tablesExpected != 0) return damaged("Invalid .prf file format (number of width tables)", in);

  int colorAttrCount = prfReadColorAttrCount(in, version);
  if (colorAttrCount > kPrfMaxColorAttrs)
    return damaged("Invalid .prf file format (number of colors/general attributes)", in);

  for (int i = 0; i < colorAttrCount; i++) {
    CheckEntry e{};
    int number;
    const std::uint8_t* comment;
    if (!textAt(in, &e.name, &e.nameLength) || !byteAt(in, &number) ||
        !countedAt(in, &e.attrString) || !countedAt(in, &comment))
      return;
    checkEntry(&e);
  }
}
}  // namespace

int checkPrf(const char* fileName, PrinterFamily family, Source* in) {
  checkBegin(fileName, family, CheckSource::kPrf);
  in->pos = 0;
  walk(in);
  return checkEnd();
}
