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

// The range of a numeric field, as written: a value outside it would not
// come back from the file as it was written.
struct FieldRange {
  std::int32_t low, high;
  const char* expected;  // the report
};
constexpr FieldRange kHeight = {0, 255, "Expecting a height from 0 to 255"};
constexpr FieldRange kStyle = {-128, 255, "Expecting a style from -128 to 255"};
constexpr FieldRange kExtraWord = {-32768, 65535, "Expecting a third value from -32768 to 65535"};
// A larger pitch would be stored as one below 1, which announces a table.
constexpr FieldRange kPitch = {-32768, 32767, "Expecting a pitch from -32768 to 32767"};
constexpr FieldRange kModeFlag = {-128, 255, "Expecting a mode flag from -128 to 255"};
constexpr FieldRange kWidth = {-32768, 65535, "Expecting a width from -32768 to 65535"};
constexpr FieldRange kAttrNumber = {-128, 255,
                                    "Expecting a color/attribute number from -128 to 255"};

std::int32_t readField(Source* in, const FieldRange& range) {
  std::int32_t value = readIntegerAsWritten(in);
  if (value < range.low || value > range.high) parseError(range.expected, in);
  return value;
}

std::int16_t readWord(Source* in, const FieldRange& range) {
  return (std::int16_t)(std::uint16_t)readField(in, range);
}

std::uint8_t readByte(Source* in, const FieldRange& range) {
  return (std::uint8_t)readField(in, range);
}

void readName(Source* in, char* name) {
  if (readString(in, name, kNameBytes) >= (std::size_t)kNameBytes) {
    consolePrintf("The name is too long: it must be less than %d chars\n", kNameBytes);
    parseError("Expected end of name", in);
  }
}

// A string token with escapes, into a counted string; its text as read
// stays in raw (kCountedBytes) for an observer.
void readEscaped(Source* in, std::uint8_t* counted, char* raw, PrtRawString* seen, bool warn) {
  std::size_t length = readString(in, raw, kCountedBytes);
  if (length >= (std::size_t)kCountedBytes) {
    consolePrintf("The string is too long: it must be less than %d chars\n", kCountedBytes);
    parseError("Expected end of string", in);
  }
  *seen = PrtRawString{raw, length, in->tokenStart};
  parseEscapes(raw, counted, warn);
}

// Exactly 128 or 256 values between braces; returns the number read.
int readWidthTable(Source* in, std::size_t* braceAt) {
  if (!expectChar('{', in, true)) parseError("Expecting a width table beginning with {", in);
  *braceAt = in->tokenStart;
  std::int16_t* widths = description.widthBuffer;
  readWordsInRange(in, widths, kSmallTable, kWidth.low, kWidth.high, kWidth.expected);
  int count = kSmallTable;
  if (!expectChar('}', in, false)) {
    readWordsInRange(in, widths + kSmallTable, kWidthEntries - kSmallTable, kWidth.low,
                     kWidth.high, kWidth.expected);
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
void convertColorAttrs(Source* in, Sink* out, const PrtObserver* observer) {
  skipWhite(in);
  int c = sourceGetc(in);
  if (c == kPrfEndOfText || c < 0) return;
  sourceUngetc(in, c);
  std::int32_t count = readIntegerAsWritten(in);
  if (count > kPrfMaxColorAttrs) {
    consolePrintf("Too many colors/attributes (%d): there must be %d or less\n", (int)count,
                  kPrfMaxColorAttrs);
    parseError("Expected a smaller number", in);
  }
  rejectNegative(count, in);
  description.colorAttrCount = (std::int16_t)count;
  for (int i = 0; i < count; i++) {
    ColorAttrRecord& r = description.colorAttrTable[i];
    char attrRaw[kCountedBytes], commentRaw[kCountedBytes];
    PrtEntryRead seen{&r, 0, {}, {}};
    readName(in, r.name);
    seen.nameAt = in->tokenStart;
    r.number = readByte(in, kAttrNumber);
    readEscaped(in, r.attrString, attrRaw, &seen.attr, !observer);
    readEscaped(in, r.comment, commentRaw, &seen.comment, !observer);
    if (observer) observer->entry(observer->context, &seen);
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
// The observer is told of the commentary and the fonts in the version-4
// pass, which always comes first, and of the entries in the pass that reads
// them (there is only one).
bool convertPass(Source* in, Sink* out, bool version4, const PrtObserver* observer) {
  description.colorAttrCount = 0;
  const PrtObserver* firstPass = version4 ? observer : nullptr;

  std::size_t length = readString(in, description.commentary, kCommentaryBytes);
  if (length >= (std::size_t)kCommentaryBytes) {
    consolePrintf("The commentary is too long: it must be less than %d chars\n",
                  kCommentaryBytes);
    parseError("Expected end of commentary", in);
  }
  if (firstPass)
    firstPass->commentary(firstPass->context, description.commentary, length, in->tokenStart);
  prfWriteText(out, description.commentary);
  prfWriteByte(out, kPrfEndOfText);
  prfWriteByte(out, version4 ? 4 : 2);
  if (version4) prfWriteByte(out, 0);

  std::int32_t fontCount = readIntegerAsWritten(in);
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
    char selectRaw[kCountedBytes], commentRaw[kCountedBytes];
    PrtFontRead seen{&f, nullptr, 0, 0, {}, {}};
    readName(in, f.name);
    seen.nameAt = in->tokenStart;
    f.height = readByte(in, kHeight);
    f.style = readByte(in, kStyle);
    f.extraWord = readWord(in, kExtraWord);
    f.pitch = readWord(in, kPitch);
    f.modeFlag = readByte(in, kModeFlag);
    readEscaped(in, f.selectString, selectRaw, &seen.select, !observer);
    readEscaped(in, f.comment, commentRaw, &seen.comment, !observer);
    if (f.pitch < 1) {
      f.pitch = (std::int16_t)tableCounter--;
      int values = readWidthTable(in, &seen.widthsAt);
      description.lastWidthIndex = (std::uint8_t)(values - 1);
      if (values == kWidthEntries) all128 = false;
      seen.widths = description.widthBuffer;
    }
    if (firstPass) firstPass->font(firstPass->context, &seen);
    writeFont(out, version4);
  }

  if (version4 && all128 && fontCount <= kVersion2MaxFonts) return true;

  convertColorAttrs(in, out, observer);
  sinkPatch(out, patchOffset, -tableCounter);
  return false;
}
}  // namespace

void convertPrtToPrf(Source* in, Sink* out, const PrtObserver* observer) {
  in->pos = 0;
  sinkReset(out);
  sinkExpect(out, kPrfMaxBytes);  // room for the largest valid result
  if (!convertPass(in, out, true, observer)) return;
  // The first result is thrown away: the same text again, as version 2.
  in->pos = 0;
  sinkReset(out);
  convertPass(in, out, false, observer);
}
