#include "pendrel/prf/reader.h"

#include <cstdio>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/decimal.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/scan.h"
#include "pendrel/prf/text_form.h"

namespace {
constexpr int kEndOfText = 0x1A;
constexpr int kMaxNumberChars = 20;
constexpr int kContextBytes = 100;

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The letters of a number token, A to F in either case: they follow its
// digits.
bool isHexLetter(int c) { return (unsigned)((c | 0x20) - 'a') < 6; }

// The characters of a number token: the digits and the hexadecimal letters.
bool isNumberChar(int c) { return isDigit(c) || isHexLetter(c); }

// What ends an unquoted string token: white space, 0x1A and the semicolon;
// every byte above the semicolon goes on with it.
bool endsWord(int c) { return c <= ';' && (isWhite(c) || c == kEndOfText || c == ';'); }

// Collects a token's bytes: the text ends at a 0x00, and what does not fit
// is dropped while the length keeps counting.
struct TokenText {
  char* dest;
  std::size_t capacity;
  std::size_t length = 0;
  bool ended = false;

  void add(const unsigned char* bytes, std::size_t n) {
    if (ended || n == 0) return;
    const void* zero = std::memchr(bytes, 0, n);
    if (zero) {
      n = (std::size_t)((const unsigned char*)zero - bytes);
      ended = true;
    }
    if (length + 1 < capacity) {
      std::size_t room = capacity - 1 - length;
      std::memcpy(dest + length, bytes, n < room ? n : room);
    }
    length += n;
  }
  // Bytes that hold no 0x00.
  void addPlain(const unsigned char* bytes, std::size_t n) {
    if (length + 1 < capacity) {
      std::size_t room = capacity - 1 - length;
      std::memcpy(dest + length, bytes, n < room ? n : room);
    }
    length += n;
  }
  void finish() { dest[length + 1 < capacity ? length : capacity - 1] = '\0'; }
};
}  // namespace

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skipWhite(Source* in) {
  std::size_t pos = in->pos;
  while (pos < in->size && isWhite(in->data[pos])) pos++;
  in->pos = pos;
}

bool expectChar(int expected, Source* in, bool consume) {
  skipWhite(in);
  in->tokenStart = in->pos;
  if (in->pos >= in->size) return false;
  bool match = in->data[in->pos] == expected;
  if (match && consume) in->pos++;
  return match;
}

namespace {
// One integer token: its value modulo 2^32, which keeps it right modulo
// 65536, and as written, up to kIntegerBeyond; and where it begins.
struct IntegerToken {
  std::uint32_t wrapped;
  std::int32_t asWritten;
  std::size_t start;
};

// The value of the digits, up to kIntegerBeyond; for the long numbers,
// whose value modulo 2^32 is not the one written.
std::int32_t valueUpToBeyond(const unsigned char* p, const unsigned char* end) {
  std::uint64_t value = 0;
  for (; p < end && value < (std::uint64_t)kIntegerBeyond; p++) value = value * 10 + (*p - '0');
  return value < (std::uint64_t)kIntegerBeyond ? (std::int32_t)value : kIntegerBeyond;
}

// The rest of a token that is not a plain number of up to nine digits:
// one that goes on with hexadecimal letters (which belong to the token
// but not to its value), has no digit, or is long. The token begins at
// start, after its minus sign; p stands after its digits. False with the
// error for a token that is no number.
bool unusualInteger(Source* in, const unsigned char* start, const unsigned char* p,
                    std::uint32_t value, bool negative, IntegerToken* t, ParseError* error) {
  const unsigned char* digitsEnd = p;
  const unsigned char* end = in->data + in->size;
  while (p < end && isNumberChar(*p)) p++;
  if (p - start > kMaxNumberChars) {
    in->pos = (std::size_t)(start - in->data) + kMaxNumberChars + 1;  // after the 21st
    return parseFailed(error, "Number is too long", in);
  }
  in->pos = (std::size_t)(p - in->data);
  if (digitsEnd == start) return parseFailed(error, "Expecting an integer", in);
  // Nine digits always fit 32 bits.
  std::int32_t asWritten =
      digitsEnd - start <= 9 ? (std::int32_t)value : valueUpToBeyond(start, digitsEnd);
  if (negative)
    *t = IntegerToken{0 - value, -asWritten, in->tokenStart};
  else
    *t = IntegerToken{value, asWritten, in->tokenStart};
  return true;
}

// One integer token from *at, which it leaves after the token: white
// space and a minus sign, as expectChar('-') takes them, then the token.
// Its usual form, up to nine digits and then a byte that ends it, is read
// here and every other by unusualInteger. Inlined into every reader of
// integers, which keep the position in a local: it is the inner loop of
// every width table.
[[gnu::always_inline]] inline bool scanInteger(Source* in, const unsigned char** at,
                                               IntegerToken* t, ParseError* error) {
  const unsigned char* p = *at;
  const unsigned char* end = in->data + in->size;
  while (p < end && isWhite(*p)) p++;
  const unsigned char* tokenStart = p;
  bool negative = p < end && *p == '-';
  p += negative;
  const unsigned char* start = p;
  std::uint32_t value = 0;
  for (unsigned digit; p < end && (digit = (unsigned)*p - '0') < 10; p++) value = value * 10 + digit;
  std::size_t digits = (std::size_t)(p - start);
  if (digits == 0 || digits > 9 || (p < end && isHexLetter(*p))) {
    in->tokenStart = (std::size_t)(tokenStart - in->data);
    bool ok = unusualInteger(in, start, p, value, negative, t, error);
    *at = in->data + in->pos;
    return ok;
  }
  *at = p;
  std::size_t begins = (std::size_t)(tokenStart - in->data);
  if (negative)
    *t = IntegerToken{0 - value, -(std::int32_t)value, begins};
  else
    *t = IntegerToken{value, (std::int32_t)value, begins};
  return true;
}

// The same for a caller that keeps its position in the source.
[[gnu::always_inline]] inline bool scanInteger(Source* in, IntegerToken* t, ParseError* error) {
  const unsigned char* p = in->data + in->pos;
  bool ok = scanInteger(in, &p, t, error);
  if (ok) in->tokenStart = t->start;
  in->pos = (std::size_t)(p - in->data);
  return ok;
}
}  // namespace

bool readInteger(Source* in, std::int16_t* value, ParseError* error) {
  IntegerToken t;
  if (!scanInteger(in, &t, error)) return false;
  *value = (std::int16_t)(std::uint16_t)(t.wrapped & 0xFFFF);
  return true;
}

bool readIntegerAsWritten(Source* in, std::int32_t* value, ParseError* error) {
  IntegerToken t;
  if (!scanInteger(in, &t, error)) return false;
  *value = t.asWritten;
  return true;
}

namespace {
// A negative width at p: a minus sign and one to nine digits, a byte that
// is no hexadecimal letter after them and a value at least low, put into
// word; then where it ends, past one blank after it. Null for any other
// token, which is left unread.
const unsigned char* negativeWord(const unsigned char* p, unsigned char* word, std::int32_t low) {
  if (*p != '-') return nullptr;
  const unsigned char* digits = p + 1;
  const unsigned char* r = digits;
  std::uint32_t m = 0;
  for (unsigned e; (e = (unsigned)*r - '0') < 10; r++) m = m * 10 + e;
  if (r == digits || r - digits > 9 || isHexLetter(*r) || -(std::int32_t)m < low) return nullptr;
  prfPutWord(word, (std::uint16_t)(0u - m));
  return r + isWhite(*r);
}

// The integer tokens of a width table's usual form from *at on, count of
// them at most, each kept as readWordsInRange keeps it: white space, then
// one to nine digits and a byte that is no hexadecimal letter, and a value
// within low..high, where low <= 0 and high >= 9999 (so that up to four
// digits need no check), or a minus sign and one to nine digits, its value
// at least low. It stops before the first token of any other form, which
// readWordsInRange reads as scanInteger does. Some byte that is no white
// space, no digit and no minus sign must stand after *at (the table's
// closing brace): it ends every loop here, so that none looks for the end
// of the input. Up to four digits are read straight, and the usual single
// blank (or tab, or line end) after a number is taken at once. Returns how
// many were read, *at left after them (or at the token that stopped it).
//
// A description is mostly width tables: this is the compile's inner loop.
// Its plain form is scanInteger token by token, which readWordsInRange
// falls back to and the tests hold this to (figures in bench/README.md).
int boundedIntegers(const unsigned char** at, unsigned char* words, int count, std::int32_t low,
                    std::int32_t high) {
  const unsigned char* q = *at;
  unsigned c = *q;  // the byte at q
  unsigned char* w = words;
  unsigned char* const wordsEnd = words + 2 * count;
  for (; w != wordsEnd; w += 2) {
    std::uint32_t v = c - '0';
    if (__builtin_expect(v > 9, 0)) {
      while (isWhite(c)) c = *++q;
      v = c - '0';
      if (v > 9) {
        const unsigned char* after = negativeWord(q, w, low);
        if (!after) break;  // read otherwise from this byte
        q = after;
        c = *q;
        continue;
      }
    }
    unsigned d = (unsigned)q[1] - '0';
    if (d > 9) {
      q += 1;
    } else {
      v = v * 10 + d;
      d = (unsigned)q[2] - '0';
      if (d > 9) {
        q += 2;
      } else {
        v = v * 10 + d;
        d = (unsigned)q[3] - '0';
        if (d > 9) {
          q += 3;
        } else {
          v = v * 10 + d;
          d = (unsigned)q[4] - '0';
          if (d > 9) {
            q += 4;
          } else {
            const unsigned char* start = q;
            q += 4;
            for (; d < 10; d = (unsigned)*++q - '0') v = v * 10 + d;
            if (q - start > 9 || (std::int32_t)v < low || (std::int32_t)v > high) {
              q = start;
              break;
            }
          }
        }
      }
    }
    // Put at once; a token that is read otherwise puts its own word here.
    prfPutWord(w, (std::uint16_t)v);
    c = d + '0';  // the byte after the digits
    if (c == ' ') {
      c = *++q;
    } else if (c < ' ') {
      if (isWhite(c)) c = *++q;  // a tab or a line end: one blank as well
    } else if (isHexLetter(c)) {
      // Read otherwise from its first digit, which white space comes before.
      while (q > *at && isDigit(q[-1])) q--;
      break;
    }
  }
  // All read: the position stays after the last number, as token by token.
  if (w == wordsEnd && w != words && isWhite(q[-1])) q--;
  *at = q;
  return (int)((w - words) / 2);
}

// A byte that is no white space, no digit and no minus sign at p or after
// it, as boundedIntegers needs: the last such among the last bytes of the
// input (a description ends in a brace, a quote or a letter, and white
// space), else the next closing brace; null where there is none.
const unsigned char* digitsStop(const unsigned char* p, const unsigned char* end) {
  for (const unsigned char* e = end; e > p && end - e < 16; e--)
    if (!isWhite(e[-1]) && !isDigit(e[-1]) && e[-1] != '-') return e - 1;
  return (const unsigned char*)std::memchr(p, '}', (std::size_t)(end - p));
}
}  // namespace

bool readWordsInRange(Source* in, unsigned char* words, int count, std::int32_t low,
                      std::int32_t high, const char* message, ParseError* error) {
  const unsigned char* p = in->data + in->pos;
  const unsigned char* end = in->data + in->size;
  // boundedIntegers reads up to stop at most; a token read otherwise may
  // take it (0F, say), and then the next is looked for.
  const unsigned char* stop = low <= 0 && high >= 9999 ? digitsStop(p, end) : nullptr;
  for (int i = 0; i < count; i++) {
    if (stop && p <= stop) {
      i += boundedIntegers(&p, words + 2 * i, count - i, low, high);
      if (i == count) break;
    }
    IntegerToken t;
    if (!scanInteger(in, &p, &t, error)) {
      in->pos = (std::size_t)(p - in->data);
      return false;
    }
    if (stop && p > stop) stop = digitsStop(p, end);
    if (t.asWritten < low || t.asWritten > high) {
      in->tokenStart = t.start;
      in->pos = (std::size_t)(p - in->data);
      return parseFailed(error, message, in);
    }
    prfPutWord(words + 2 * i, (std::uint16_t)t.asWritten);
  }
  in->pos = (std::size_t)(p - in->data);
  return true;
}

const unsigned char* unquotedEndPlain(const unsigned char* p, const unsigned char* end) {
  while (p < end && !endsWord(*p)) p++;
  return p;
}

// In a word the bytes below 0x21 and the semicolons are marked at once
// (pendrel/prf/scan.h), and the first of them that ends the token is its
// end.
const unsigned char* unquotedEnd(const unsigned char* p, const unsigned char* end) {
  while (kWordScan && end - p >= 8) {
    std::uint64_t w = wordAt(p);
    std::uint64_t marks = ((w - kWordOnes * 0x21) & ~w & kWordHighs) | wordBytesEqual(w, ';');
    if (!marks) {
      p += 8;
      continue;
    }
    p += wordFirstMarked(marks);
    if (endsWord(*p)) return p;
    p++;  // a control byte that ends nothing
  }
  return unquotedEndPlain(p, end);
}

namespace {
// A quoted token from the byte after its opening quote, at p, byte run by
// byte run: it runs up to the next quote, which ends it unless a second one
// follows; the end of the input or 0x1A before it is an error, and a 0x00
// ends the text but not the token. Leaves p after the closing quote.
bool quotedToken(Source* in, const unsigned char** at, TokenText* text, ParseError* error) {
  const unsigned char* p = *at;
  const unsigned char* end = in->data + in->size;
  for (;;) {
    const unsigned char* stop = p + findAny(p, (std::size_t)(end - p), '"', kEndOfText, 0);
    if (stop == end || *stop == kEndOfText)
      return parseFailedWithoutContext(error, "Unexpected end-of-file", in);
    text->add(p, (std::size_t)(stop - p));
    p = stop + 1;
    if (*stop == 0) {
      text->ended = true;
      continue;
    }
    if (p == end || *p != '"') break;
    text->add(p, 1);
    p++;
  }
  *at = p;
  return true;
}

// The same for the usual token, which holds no 0x00 and no 0x1A: its runs
// are found by their quotes alone, and the token is searched for the two
// once it is whole. False, with nothing taken, for any other; quotedToken
// reads it.
bool plainQuotedToken(const Source* in, const unsigned char** at, TokenText* text) {
  const unsigned char* start = *at;
  const unsigned char* end = in->data + in->size;
  const unsigned char* p = start;
  TokenText t = *text;
  for (;;) {
    const unsigned char* quote = (const unsigned char*)std::memchr(p, '"', (std::size_t)(end - p));
    if (!quote) return false;
    t.addPlain(p, (std::size_t)(quote - p + 1));  // with the quote: a doubled one is taken as one
    p = quote + 1;
    if (p == end || *p != '"') break;
    p++;
  }
  std::size_t n = (std::size_t)(p - 1 - start);
  if (std::memchr(start, 0, n) || std::memchr(start, kEndOfText, n)) return false;
  t.length--;  // the closing quote
  *text = t;
  *at = p;
  return true;
}

// readString, or with kPlain its plain form.
template <bool kPlain>
bool readStringAs(Source* in, char* dest, std::size_t capacity, std::size_t* length,
                  ParseError* error) {
  TokenText text{dest, capacity};
  skipWhite(in);
  in->tokenStart = in->pos;
  const unsigned char* p = in->data + in->pos;
  const unsigned char* end = in->data + in->size;
  if (p < end && *p == '"') {
    p++;
    bool taken = !kPlain && plainQuotedToken(in, &p, &text);
    if (!taken && !quotedToken(in, &p, &text, error)) return false;
  } else {
    const unsigned char* start = p;
    p = kPlain ? unquotedEndPlain(p, end) : unquotedEnd(p, end);
    text.add(start, (std::size_t)(p - start));
  }
  in->pos = (std::size_t)(p - in->data);
  text.finish();
  *length = text.length;
  return true;
}
}  // namespace

bool readString(Source* in, char* dest, std::size_t capacity, std::size_t* length,
                ParseError* error) {
  return readStringAs<false>(in, dest, capacity, length, error);
}

bool readStringPlain(Source* in, char* dest, std::size_t capacity, std::size_t* length,
                     ParseError* error) {
  return readStringAs<true>(in, dest, capacity, length, error);
}

int parseEscapes(const char* text, std::uint8_t* counted, unsigned char* unknown,
                 bool* oddNumber) {
  int unknownCount = 0;
  const unsigned char* p = (const unsigned char*)text;
  const unsigned char* end = p + std::strlen(text);
  std::uint8_t* out = counted + 1;
  std::uint8_t* outEnd = counted + 256;  // what does not fit is dropped
  for (;;) {
    p = copyUntil(p, end, &out, outEnd, '\\');
    if (p == end) break;
    int d = *++p, byte = d;
    if (d == 'e') {
      byte = 0x1B;
      p++;
    } else if (d == '\\') {
      p++;
    } else if (isDigit(d)) {
      // Always three characters, never past the end of the text; the
      // digits among them, up to the first that is none, are the value.
      const unsigned char* stop = end - p < 3 ? end : p + 3;
      bool odd = false;
      byte = numericEscape(p, stop, &odd) & 0xFF;
      if (odd && oddNumber) *oddNumber = true;
      p = stop;
    } else {
      unknown[unknownCount++] = (unsigned char)d;
      if (out < outEnd) *out++ = (std::uint8_t)byte;
      if (d == 0) break;
      p++;
      continue;
    }
    if (out < outEnd) *out++ = (std::uint8_t)byte;
  }
  counted[0] = (std::uint8_t)(out - (counted + 1));
  return unknownCount;
}

void printEscapeWarning(unsigned char c) {
  char form[kTextFormMax + 1];
  form[textFormOfByte(form, c, TextForm::kShown)] = '\0';
  consolePrintf("warning: \\%s (\\%X hex) appears in a string\n", form, c);
}

namespace {
// The decimal text of a line's or a column's number.
char* putPlaceNumber(char* out, long value) {
  if (value >= 0 && value <= 999999999L) return putDecimalText(out, (int)value);
  return out + std::snprintf(out, 24, "%ld", value);
}

// The line that names a place of a text, as compilers write it; made in
// pieces (the check writes one for each of its findings) and written whole.
template <std::size_t kKindBytes>
void reportPlace(const char* file, TextPlace place, const char (&kind)[kKindBytes],
                 const char* text) {
  std::size_t fileLength = std::strlen(file), kindLength = kKindBytes - 1,
              textLength = std::strlen(text);
  char line[2 * kNameCapacity + 512];  // as much as a formatted console line holds
  if (fileLength + kindLength + textLength + 64 > sizeof line) {
    consolePrintf("%s:%ld:%ld: %s: %s\n", file, place.line, place.column, kind, text);
    return;
  }
  char* q = line;
  std::memcpy(q, file, fileLength);
  q += fileLength;
  *q++ = ':';
  q = putPlaceNumber(q, place.line);
  *q++ = ':';
  q = putPlaceNumber(q, place.column);
  *q++ = ':';
  *q++ = ' ';
  std::memcpy(q, kind, kindLength);
  q += kindLength;
  *q++ = ':';
  *q++ = ' ';
  std::memcpy(q, text, textLength);
  q += textLength;
  *q++ = '\n';
  consoleWrite(line, (std::size_t)(q - line));
}
}  // namespace

void reportWarningAt(const char* file, TextPlace place, const char* text) {
  if (file)
    reportPlace(file, place, "warning", text);
  else
    consolePrintf("warning: %s\n", text);
}

bool parseFailed(ParseError* error, const char* message, const Source* in) {
  error->message = message;
  error->place = in->tokenStart;
  error->context = in->pos;
  error->withContext = true;
  return false;
}

bool parseFailedWithoutContext(ParseError* error, const char* message, const Source* in) {
  parseFailed(error, message, in);
  error->withContext = false;
  return false;
}

void reportParseError(const ParseError& error, const Source* in) {
  consolePrintf("%s%s", error.lead, error.message);
  if (!in) return;
  if (error.withContext) {
    consolePrintf("\njust before: ");
    std::size_t from = error.context < in->size ? error.context : in->size;
    std::size_t n = in->size - from < (std::size_t)kContextBytes ? in->size - from : kContextBytes;
    n = findAny(in->data + from, n, kEndOfText);
    consoleShowBytes(in->data + from, n, true);
    if (n == 0 || in->data[from + n - 1] != '\n') consolePrintf("\n");
  } else if (in->name) {
    consolePrintf("\n");
  }
  if (in->name) reportPlace(in->name, sourcePlace(in, error.place), "error", error.message);
}

std::int16_t decimalValue(const char* text) {
  const unsigned char* p = (const unsigned char*)text;
  while (*p == ' ' || *p == '\t') p++;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    p++;
  }
  std::uint16_t value = 0;
  while (isDigit(*p)) value = (std::uint16_t)(value * 10 + (*p++ - '0'));
  if (negative) value = (std::uint16_t)(0 - value);
  return (std::int16_t)value;
}
