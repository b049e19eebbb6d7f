/*
 * Walks a PRT text token by token and fills a Description in the text's own order: commentary,
 * font count, fonts, then the optional colour/attribute section. The helpers return false at the
 * first failure with the report already set, and their callers pass that false straight up. A
 * record is counted only once it has been read whole, so a failed reading leaves a usable prefix.
 * The last functions go back over a stored token place to find and word the escapes that were read
 * otherwise than written.
 */
#include "pendrel/prf/prt_parse.h"

#include <cstdio>

namespace {
// The range of a numeric field, as written: a value outside it would not
// come back from the file as it was written.
struct FieldRange {
  // Both ends are allowed. They are 32 bits wide so that the signed and the unsigned spelling of a
  // word, -32768 and 65535, fit in one range.
  std::int32_t low, high;
  const char* expected;  // the report
};
constexpr FieldRange kHeight = {0, 255, "Expecting a height from 0 to 255"};
// A byte may be written signed or unsigned: -1 and 255 both store 0xFF.
constexpr FieldRange kStyle = {-128, 255, "Expecting a style from -128 to 255"};
constexpr FieldRange kExtraWord = {-32768, 65535, "Expecting a third value from -32768 to 65535"};
// A larger pitch would be stored as one below 1, which announces a table.
constexpr FieldRange kPitch = {-32768, 32767, "Expecting a pitch from -32768 to 32767"};
constexpr FieldRange kModeFlag = {-128, 255, "Expecting a mode flag from -128 to 255"};
// Widths are read in bulk, so this range is handed to readWordsInRange member by member and does
// not pass through readField.
constexpr FieldRange kWidth = {-32768, 65535, "Expecting a width from -32768 to 65535"};
constexpr FieldRange kAttrNumber = {-128, 255,
                                    "Expecting a color/attribute number from -128 to 255"};

// One reading: the text, the value it fills, the result.
struct Parse {
  Source* in;
  Description* d;
  PrtResult* r;
};

// A limit's check says the limit on a line of its own before the report.
template <typename... Args>
bool limitFailed(Parse& p, const char* message, const char* lead, Args... args) {
  std::snprintf(p.r->error.lead, sizeof p.r->error.lead, lead, args...);
  return parseFailed(&p.r->error, message, p.in);
}

// The check comes before the value is narrowed: a height of 300 is refused here, where a cast to a
// byte would have made it 44. value is written even when it is out of range, so callers may use it
// only after true.
bool readField(Parse& p, const FieldRange& range, std::int32_t* value) {
  if (!readIntegerAsWritten(p.in, value, &p.r->error)) return false;
  return (*value >= range.low && *value <= range.high) ||
         parseFailed(&p.r->error, range.expected, p.in);
}

// A negative number keeps its low eight bits, so -128 is stored as 0x80. On failure the field is
// left as it was.
bool readByte(Parse& p, const FieldRange& range, std::uint8_t* value) {
  std::int32_t v;
  if (!readField(p, range, &v)) return false;
  *value = (std::uint8_t)v;
  return true;
}

// The low sixteen bits are kept, so 65535 and -1 give the same word.
bool readWord(Parse& p, const FieldRange& range, std::int16_t* value) {
  std::int32_t v;
  if (!readField(p, range, &v)) return false;
  *value = (std::int16_t)(std::uint16_t)v;
  return true;
}

// A name (no escapes) into storage of kNameBytes.
bool readName(Parse& p, unsigned char* storage, DescText* name, std::size_t* at) {
  std::size_t length;
  if (!readString(p.in, (char*)storage, kNameBytes, &length, &p.r->error)) return false;
  // An overlong token shows in its length, not as a failure of readString. The terminator needs a
  // byte of storage, so 79 characters pass and 80 are refused.
  if (length >= (std::size_t)kNameBytes)
    return limitFailed(p, "Expected end of name",
                       "The name is too long: it must be less than %d chars\n", kNameBytes);
  *name = DescText{storage, length};
  *at = p.in->tokenStart;
  return true;
}

// A string token with escapes, into a counted string; its unknown escapes
// join the warnings.
bool readEscaped(Parse& p, std::uint8_t* counted, std::size_t* at) {
  char raw[kCountedBytes];
  std::size_t length;
  if (!readString(p.in, raw, sizeof raw, &length, &p.r->error)) return false;
  // The limit is on the text before its escapes are done: \027 counts as four characters although
  // it gives one byte.
  if (length >= (std::size_t)kCountedBytes)
    return limitFailed(p, "Expected end of string",
                       "The string is too long: it must be less than %d chars\n", kCountedBytes);
  *at = p.in->tokenStart;
  // New warnings go behind those of the strings before, which keeps them in text order. The array
  // is sized for the worst case of every string, so no bound is checked here.
  p.r->warningCount +=
      parseEscapes(raw, counted, p.r->warnings + p.r->warningCount, &p.r->oddNumbers);
  return true;
}

// Exactly 128 or 256 values between braces.
bool readWidthTable(Parse& p, unsigned char* widths, DescFont* f) {
  ParseError* error = &p.r->error;
  if (!expectChar('{', p.in, true))
    return parseFailed(error, "Expecting a width table beginning with {", p.in);
  f->widthsAt = p.in->tokenStart;
  if (!readWordsInRange(p.in, widths, kSmallWidthTable, kWidth.low, kWidth.high, kWidth.expected,
                        error))
    return false;
  f->widthEntries = kSmallWidthTable;
  // This check only looks. The brace is taken by the check further down, which closes tables of
  // both sizes.
  if (!expectChar('}', p.in, false)) {
    // widths counts bytes and a value takes two, so the second half starts at byte 256. A table of
    // 129 to 255 values fails in this read, at its closing brace.
    if (!readWordsInRange(p.in, widths + 2 * kSmallWidthTable, kWidthEntries - kSmallWidthTable,
                          kWidth.low, kWidth.high, kWidth.expected, error))
      return false;
    f->widthEntries = kWidthEntries;
  }
  if (!expectChar('}', p.in, true))
    return parseFailed(error, "Expecting a width table ending with }", p.in);
  // Set last, so widths stays null until the table is complete.
  f->widths = widths;
  return true;
}

bool readFont(Parse& p, int i) {
  DescriptionStorage& s = p.d->storage;
  DescFont& f = p.d->fonts[i];
  // A font of fixed pitch keeps these values: null widths mean that it has no table.
  f.widths = nullptr;
  f.widthEntries = 0;
  f.widthsAt = 0;
  // The chain follows the order of the fields in the text and stops at the first one that fails,
  // so its terms can't be rearranged.
  if (!readName(p, s.fontNames[i], &f.name, &f.nameAt) || !readByte(p, kHeight, &f.height) ||
      !readByte(p, kStyle, &f.style) || !readWord(p, kExtraWord, &f.extraWord) ||
      !readWord(p, kPitch, &f.pitch) || !readByte(p, kModeFlag, &f.modeFlag) ||
      !readEscaped(p, s.fontStrings[i][0], &f.selectAt) ||
      !readEscaped(p, s.fontStrings[i][1], &f.commentAt))
    return false;
  f.select = s.fontStrings[i][0];
  f.comment = s.fontStrings[i][1];
  if (f.pitch >= 1) return true;
  // The tables are numbered in their order, whatever the text says.
  f.pitch = (std::int16_t)-p.d->widthTables;
  if (!readWidthTable(p, s.widths[i], &f)) return false;
  // Raised only after the table is read: the first table gets pitch 0, the second -1, and
  // fixed-pitch fonts between them use up no number.
  p.d->widthTables++;
  return true;
}

bool readEntry(Parse& p, int j) {
  DescriptionStorage& s = p.d->storage;
  DescEntry& e = p.d->entries[j];
  if (!readName(p, s.entryNames[j], &e.name, &e.nameAt) ||
      !readByte(p, kAttrNumber, &e.number) || !readEscaped(p, s.entryStrings[j][0], &e.attrAt) ||
      !readEscaped(p, s.entryStrings[j][1], &e.commentAt))
    return false;
  e.attr = s.entryStrings[j][0];
  e.comment = s.entryStrings[j][1];
  return true;
}

// The optional colour/attribute section: nothing but white space, up to
// the end or 0x1A, means there is none.
bool readEntries(Parse& p) {
  skipWhite(p.in);
  p.d->entriesAt = p.in->pos;
  int c = sourceGetc(p.in);
  if (c == kPrfEndOfText || c < 0) return true;
  // The character is the first of the count, so it goes back for the integer reader.
  sourceUngetc(p.in, c);
  std::int32_t count;
  if (!readIntegerAsWritten(p.in, &count, &p.r->error)) return false;
  if (count > kPrfMaxColorAttrs)
    return limitFailed(p, "Expected a smaller number",
                       "Too many colors/attributes (%d): there must be %d or less\n", (int)count,
                       kPrfMaxColorAttrs);
  // A negative count would write a count byte announcing records that are
  // not there.
  if (count < 0) return parseFailed(&p.r->error, "Expected 0 or a positive number", p.in);
  // A written count of 0 still makes a section, stored as one zero byte, while a missing section
  // stores nothing. This flag keeps the two apart.
  p.d->hasEntries = true;
  p.d->entryCountByte = (int)count;
  for (int j = 0; j < count; j++) {
    if (!readEntry(p, j)) return false;
    // entryCount follows the records read whole, unlike entryCountByte, which holds the announced
    // number from the start.
    p.d->entryCount++;
  }
  // Entries past the count among it: what follows is never read.
  skipWhite(p.in);
  if (p.in->pos < p.in->size && p.in->data[p.in->pos] != kPrfEndOfText) {
    p.r->unread = true;
    p.r->unreadAt = p.in->pos;
  }
  return true;
}

bool read(Parse& p) {
  Description* d = p.d;
  std::size_t length;
  char* commentary = (char*)d->storage.commentary;
  if (!readString(p.in, commentary, kCommentaryBytes, &length, &p.r->error)) return false;
  if (length >= (std::size_t)kCommentaryBytes)
    return limitFailed(p, "Expected end of commentary",
                       "The commentary is too long: it must be less than %d chars\n",
                       kCommentaryBytes);
  d->commentary = DescText{d->storage.commentary, length};
  d->commentaryAt = p.in->tokenStart;

  std::int32_t fontCount;
  if (!readIntegerAsWritten(p.in, &fontCount, &p.r->error)) return false;
  if (fontCount > kPrfMaxFonts)
    return limitFailed(p, "Expected a smaller number", "Too many fonts: there must be %d or less\n",
                       kPrfMaxFonts);
  if (fontCount < 0) return parseFailed(&p.r->error, "Expected 0 or a positive number", p.in);
  for (int i = 0; i < fontCount; i++) {
    if (!readFont(p, i)) return false;
    d->fontCount++;
  }
  p.r->fontsRead = true;
  // Marks where the font section's warnings end. If a font fails this stays 0, and showWarnings
  // then prints what there is once, in its last loop.
  p.r->warningsInFonts = p.r->warningCount;
  return readEntries(p);
}
}  // namespace

bool parsePrt(Source* in, Description* d, PrtResult* result) {
  // Both results are reset first, so they can be used again from an earlier reading. The warnings
  // array needs no clearing because warningCount says how much of it is valid.
  descriptionClear(d);
  result->failed = false;
  result->error = ParseError();
  result->fontsRead = false;
  result->unread = false;
  result->unreadAt = 0;
  result->oddNumbers = false;
  result->warningCount = 0;
  result->warningsInFonts = 0;
  in->pos = 0;
  Parse p{in, d, result};
  result->failed = !read(p);
  return !result->failed;
}

bool prtRawString(const Source* in, std::size_t at, char* raw, std::size_t* length) {
  // Reading on a copy leaves the caller's position and token start alone.
  Source token = *in;
  token.pos = at;
  ParseError unused;
  if (!readString(&token, raw, kCountedBytes, length, &unused)) return false;
  if (*length >= (std::size_t)kCountedBytes) *length = kCountedBytes - 1;
  return true;
}

bool findOddEscape(const char* raw, std::size_t length, std::size_t* from, OddEscape* escape) {
  for (std::size_t i = *from; i < length; i++) {
    if (raw[i] != '\\') continue;
    // rest is what follows the backslash, 0 when it ends the string. take is how much of that goes
    // with it, so \27E gives offset 0 and length 4.
    std::size_t rest = length - i - 1, take;
    bool good, numeric = rest && raw[i + 1] >= '0' && raw[i + 1] <= '9';
    if (rest && (raw[i + 1] == 'e' || raw[i + 1] == '\\')) {
      take = 1;
      good = true;
    } else if (numeric) {
      // Three characters go with it, digits or not, as far as there are.
      take = rest < 3 ? rest : 3;
      int value = 0;
      good = take == 3;
      for (std::size_t k = 1; k <= take; k++) {
        char d = raw[i + k];
        if (d < '0' || d > '9') good = false;
        // A character that is not a digit spoils value, but good is false by then and value is no
        // longer looked at.
        value = value * 10 + (d - '0');
      }
      good = good && value <= 255;
    } else {
      take = rest ? 1 : 0;
      good = false;
    }
    if (!good) {
      *escape = OddEscape{i, take + 1, numeric};
      *from = i + take + 1;
      return true;
    }
    i += take;
  }
  *from = length;
  return false;
}

std::size_t oddEscapeFinding(char* out, std::size_t capacity, PrtString which, const char* raw,
                             const OddEscape& escape, TextForm form) {
  // In the order of PrtString, whose value is the index: a new enumerator needs its text here.
  static const char* const kWhat[] = {"select string", "comment", "attribute string", "comment"};
  char quoted[kTextFormMax * 4 + 1];
  textFormOf(quoted, sizeof quoted, (const unsigned char*)raw + escape.offset, escape.length, form);
  int n = std::snprintf(out, capacity,
                        "%s: \"%s\" at offset %zu is not \\e, \\\\ or \\000 to \\255",
                        kWhat[(int)which], quoted, escape.offset);
  // snprintf returns the length it wanted, so a cut finding is reported as the capacity - 1
  // characters really stored.
  return n < 0 ? 0 : (std::size_t)n < capacity ? (std::size_t)n : capacity - 1;
}
