#include "pendrel/prf/prt_to_prf.h"

#include "pendrel/console/console.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/reader.h"
#include "pendrel/prf/tables.h"

DescriptionTables description;

namespace {
constexpr int kSmallTable = 128;
constexpr int kVersion2MaxFonts = 15;  // more fonts than the old readers hold

// A negative count would write a count byte announcing records that are
// not there.
void rejectNegative(int count, Source* in) {
  if (count < 0) parseError("Expected 0 or a positive number", in);
}

void readName(Source* in, char* name) {
  if (readString(in, name, kNameBytes) >= (std::size_t)kNameBytes) {
    consolePrintf("The name is too long: it must be less than %d chars\n", kNameBytes);
    parseError("Expected end of name", in);
  }
}

// A string token with escapes, into a counted string.
void readEscaped(Source* in, std::uint8_t* counted) {
  char raw[kCountedBytes];
  if (readString(in, raw, sizeof raw) >= sizeof raw) {
    consolePrintf("The string is too long: it must be less than %d chars\n", kCountedBytes);
    parseError("Expected end of string", in);
  }
  parseEscapes(raw, counted);
}

// Exactly 128 or 256 values between braces; returns the number read.
int readWidthTable(Source* in) {
  if (!expectChar('{', in, true)) parseError("Expecting a width table beginning with {", in);
  for (int j = 0; j < kSmallTable; j++) description.widthBuffer[j] = readInteger(in);
  int count = kSmallTable;
  if (!expectChar('}', in, false)) {
    for (int j = kSmallTable; j < kWidthEntries; j++) description.widthBuffer[j] = readInteger(in);
    count = kWidthEntries;
  }
  if (!expectChar('}', in, true)) parseError("Expecting a width table ending with }", in);
  return count;
}

void writeFont(Sink* out, bool version4) {
  const FontRecord& f = description.currentFont;
  prfWriteText(out, f.name);
  prfWriteByte(out, f.height);
  prfWriteByte(out, f.style);
  prfWriteWord(out, f.extraWord);
  prfWriteWord(out, f.pitch);
  prfWriteByte(out, f.modeFlag);
  prfWriteCounted(out, f.selectString);
  prfWriteCounted(out, f.comment);
  if (f.pitch > 0) return;
  prfWriteWords(out, description.widthBuffer, description.lastWidthIndex + 1);
  if (version4 && description.lastWidthIndex == kSmallTable - 1)
    prfWriteZeroWords(out, kSmallTable);
}

// The optional colour/attribute section: all entries are read, then written.
void convertColorAttrs(Source* in, Sink* out) {
  skipWhite(in);
  int c = sourceGetc(in);
  if (c == kPrfEndOfText || c < 0) return;
  sourceUngetc(in, c);
  int count = readInteger(in);
  if (count > kPrfMaxColorAttrs) {
    consolePrintf("Too many colors/attributes (%d): there must be %d or less\n", count,
                  kPrfMaxColorAttrs);
    parseError("Expected a smaller number", in);
  }
  rejectNegative(count, in);
  description.colorAttrCount = (std::int16_t)count;
  for (int i = 0; i < count; i++) {
    ColorAttrRecord& r = description.colorAttrTable[i];
    readName(in, r.name);
    r.number = (std::uint8_t)readInteger(in);
    readEscaped(in, r.attrString);
    readEscaped(in, r.comment);
  }
  prfWriteByte(out, count);
  for (int i = 0; i < count; i++) {
    const ColorAttrRecord& r = description.colorAttrTable[i];
    prfWriteText(out, r.name);
    prfWriteByte(out, r.number);
    prfWriteCounted(out, r.attrString);
    prfWriteCounted(out, r.comment);
  }
}

// One pass over the text. Returns true when the description fits version
// 2 and this was the version-4 pass: the pass then stops after the fonts.
bool convertPass(Source* in, Sink* out, bool version4) {
  description.colorAttrCount = 0;

  std::size_t length = readString(in, description.commentary, kCommentaryBytes);
  if (length >= (std::size_t)kCommentaryBytes) {
    consolePrintf("The commentary is too long: it must be less than %d chars\n",
                  kCommentaryBytes);
    parseError("Expected end of commentary", in);
  }
  prfWriteText(out, description.commentary);
  prfWriteByte(out, kPrfEndOfText);
  prfWriteByte(out, version4 ? 4 : 2);
  if (version4) prfWriteByte(out, 0);

  int fontCount = readInteger(in);
  if (fontCount > kPrfMaxFonts) {
    consolePrintf("Too many fonts: there must be %d or less\n", kPrfMaxFonts);
    parseError("Expected a smaller number", in);
  }
  rejectNegative(fontCount, in);
  description.fontCount = (std::int16_t)fontCount;
  prfWriteByte(out, fontCount);
  std::size_t patchOffset = sinkOffset(out);
  prfWriteByte(out, 0);  // widthTableCount, patched at the end

  int tableCounter = 0;
  bool all128 = true;
  for (int i = 0; i < fontCount; i++) {
    FontRecord& f = description.currentFont;
    readName(in, f.name);
    f.height = (std::uint8_t)readInteger(in);
    f.style = (std::uint8_t)readInteger(in);
    f.extraWord = readInteger(in);
    f.pitch = readInteger(in);
    f.modeFlag = (std::uint8_t)readInteger(in);
    readEscaped(in, f.selectString);
    readEscaped(in, f.comment);
    if (f.pitch < 1) {
      f.pitch = (std::int16_t)tableCounter--;
      int values = readWidthTable(in);
      description.lastWidthIndex = (std::uint8_t)(values - 1);
      if (values == kWidthEntries) all128 = false;
    }
    writeFont(out, version4);
  }

  if (version4 && all128 && fontCount <= kVersion2MaxFonts) return true;

  convertColorAttrs(in, out);
  sinkPatch(out, patchOffset, -tableCounter);
  return false;
}
}  // namespace

void convertPrtToPrf(Source* in, Sink* out) {
  in->pos = 0;
  sinkReset(out);
  sinkExpect(out, kPrfMaxBytes);  // room for the largest valid result
  if (!convertPass(in, out, true)) return;
  // The first result is thrown away: the same text again, as version 2.
  in->pos = 0;
  sinkReset(out);
  convertPass(in, out, false);
}
