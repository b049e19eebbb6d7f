#include "pendrel/prf/reader.h"

#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/scan.h"
#include "runtime/exit.h"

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

// What ends an unquoted string token: white space, 0x1A and the semicolon.
bool endsWord(int c) { return isWhite(c) || c == kEndOfText || c == ';'; }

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
// start, after its minus sign; p stands after its digits.
IntegerToken unusualInteger(Source* in, const unsigned char* start, const unsigned char* p,
                            std::uint32_t value, bool negative) {
  const unsigned char* digitsEnd = p;
  const unsigned char* end = in->data + in->size;
  while (p < end && isNumberChar(*p)) p++;
  if (p - start > kMaxNumberChars) {
    in->pos = (std::size_t)(start - in->data) + kMaxNumberChars + 1;  // after the 21st
    parseError("Number is too long", in);
  }
  in->pos = (std::size_t)(p - in->data);
  if (digitsEnd == start) parseError("Expecting an integer", in);
  // Nine digits always fit 32 bits.
  std::int32_t asWritten =
      digitsEnd - start <= 9 ? (std::int32_t)value : valueUpToBeyond(start, digitsEnd);
  if (negative) return IntegerToken{0 - value, -asWritten, in->tokenStart};
  return IntegerToken{value, asWritten, in->tokenStart};
}

// One integer token from *at, which it leaves after the token: white
// space and a minus sign, as expectChar('-') takes them, then the token.
// Its usual form, up to nine digits and then a byte that ends it, is read
// here and every other by unusualInteger. Inlined into every reader of
// integers, which keep the position in a local: it is the inner loop of
// every width table.
[[gnu::always_inline]] inline IntegerToken scanInteger(Source* in, const unsigned char** at) {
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
    IntegerToken t = unusualInteger(in, start, p, value, negative);
    *at = in->data + in->pos;
    return t;
  }
  *at = p;
  std::size_t begins = (std::size_t)(tokenStart - in->data);
  if (negative) return IntegerToken{0 - value, -(std::int32_t)value, begins};
  return IntegerToken{value, (std::int32_t)value, begins};
}

// The same for a caller that keeps its position in the source.
IntegerToken scanInteger(Source* in) {
  const unsigned char* p = in->data + in->pos;
  IntegerToken t = scanInteger(in, &p);
  in->tokenStart = t.start;
  in->pos = (std::size_t)(p - in->data);
  return t;
}
}  // namespace

std::int16_t readInteger(Source* in) {
  return (std::int16_t)(std::uint16_t)(scanInteger(in).wrapped & 0xFFFF);
}

std::int32_t readIntegerAsWritten(Source* in) { return scanInteger(in).asWritten; }

void readWordsInRange(Source* in, std::int16_t* values, int count, std::int32_t low,
                      std::int32_t high, const char* message) {
  const unsigned char* p = in->data + in->pos;
  for (int i = 0; i < count; i++) {
    IntegerToken t = scanInteger(in, &p);
    if (t.asWritten < low || t.asWritten > high) {
      in->tokenStart = t.start;
      in->pos = (std::size_t)(p - in->data);
      parseError(message, in);
    }
    values[i] = (std::int16_t)(std::uint16_t)t.asWritten;
  }
  in->pos = (std::size_t)(p - in->data);
}

std::size_t readString(Source* in, char* dest, std::size_t capacity) {
  TokenText text{dest, capacity};
  skipWhite(in);
  in->tokenStart = in->pos;
  const unsigned char* p = in->data + in->pos;
  const unsigned char* end = in->data + in->size;
  if (p < end && *p == '"') {
    // Runs up to the next quote, which ends the string unless a second one
    // follows; the end of the input or 0x1A before it is an error, and a
    // 0x00 ends the text but not the token.
    for (p++;;) {
      const unsigned char* stop = p + findAny(p, (std::size_t)(end - p), '"', kEndOfText, 0);
      if (stop == end || *stop == kEndOfText)
        parseErrorWithoutContext("Unexpected end-of-file", in);
      text.add(p, (std::size_t)(stop - p));
      p = stop + 1;
      if (*stop == 0) {
        text.ended = true;
        continue;
      }
      if (p == end || *p != '"') break;
      text.add(p, 1);
      p++;
    }
  } else {
    const unsigned char* start = p;
    while (p < end && !endsWord(*p)) p++;
    text.add(start, (std::size_t)(p - start));
  }
  in->pos = (std::size_t)(p - in->data);
  text.finish();
  return text.length;
}

void parseEscapes(const char* text, std::uint8_t* counted, bool warn) {
  const unsigned char* p = (const unsigned char*)text;
  const unsigned char* end = p + std::strlen(text);
  std::size_t n = 0;
  auto store = [&](int b) {
    if (n < 255) counted[1 + n++] = (std::uint8_t)b;
  };
  while (p < end) {
    // The bytes up to the next backslash stand for themselves.
    std::size_t run = findAny(p, (std::size_t)(end - p), '\\');
    std::size_t room = 255 - n;
    std::memcpy(counted + 1 + n, p, run < room ? run : room);
    n += run < room ? run : room;
    p += run;
    if (p == end) break;
    p++;  // past the backslash
    int d = *p;
    if (d == 'e') {
      store(0x1B);
      p++;
    } else if (d == '\\') {
      store('\\');
      p++;
    } else if (isDigit(d)) {
      // Always three characters, never past the end of the text.
      int value = 0;
      bool inDigits = true;
      for (int k = 0; k < 3 && *p; k++, p++) {
        if (inDigits && isDigit(*p))
          value = value * 10 + (*p - '0');
        else
          inDigits = false;
      }
      store(value & 0xFF);
    } else {
      if (warn) consolePrintf("warning: \\%c (\\%X hex) appears in a string\n", d, d);
      store(d);
      if (d == 0) break;
      p++;
    }
  }
  counted[0] = (std::uint8_t)n;
}

namespace {
// The report's last line: where the failing token begins.
void reportPlace(const char* message, const Source* in, bool lineEnded) {
  if (!in || !in->name) return;
  if (!lineEnded) consolePrintf("\n");
  TextPlace at = sourcePlace(in, in->tokenStart);
  consolePrintf("%s:%ld:%ld: error: %s\n", in->name, at.line, at.column, message);
}
}  // namespace

void reportParseError(const char* message, Source* in) {
  consolePrintf("%s", message);
  if (!in) return;
  consolePrintf("\njust before: ");
  int last = -1;
  for (int i = 0; i < kContextBytes; i++) {
    int c = sourceGetc(in);
    if (c < 0 || c == kEndOfText) break;
    consolePutc(c);
    last = c;
  }
  reportPlace(message, in, last == '\n');
}

void parseError(const char* message, Source* in) {
  reportParseError(message, in);
  programExit(1);
}

void parseErrorWithoutContext(const char* message, Source* in) {
  consolePrintf("%s", message);
  reportPlace(message, in, false);
  programExit(1);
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
