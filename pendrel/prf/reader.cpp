#include "pendrel/prf/reader.h"

#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/scan.h"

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
bool scanInteger(Source* in, IntegerToken* t, ParseError* error) {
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

bool readWordsInRange(Source* in, unsigned char* words, int count, std::int32_t low,
                      std::int32_t high, const char* message, ParseError* error) {
  const unsigned char* p = in->data + in->pos;
  for (int i = 0; i < count; i++) {
    IntegerToken t;
    bool ok = scanInteger(in, &p, &t, error);
    if (ok && (t.asWritten < low || t.asWritten > high)) {
      in->tokenStart = t.start;
      in->pos = (std::size_t)(p - in->data);
      return parseFailed(error, message, in);
    }
    if (!ok) {
      in->pos = (std::size_t)(p - in->data);
      return false;
    }
    std::uint16_t v = (std::uint16_t)t.asWritten;
    words[2 * i] = (unsigned char)(v & 0xFF);
    words[2 * i + 1] = (unsigned char)(v >> 8);
  }
  in->pos = (std::size_t)(p - in->data);
  return true;
}

bool readString(Source* in, char* dest, std::size_t capacity, std::size_t* length,
                ParseError* error) {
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
        return parseFailedWithoutContext(error, "Unexpected end-of-file", in);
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
  *length = text.length;
  return true;
}

int parseEscapes(const char* text, std::uint8_t* counted, unsigned char* unknown) {
  int unknownCount = 0;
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
      unknown[unknownCount++] = (unsigned char)d;
      store(d);
      if (d == 0) break;
      p++;
    }
  }
  counted[0] = (std::uint8_t)n;
  return unknownCount;
}

void printEscapeWarning(unsigned char c) {
  consolePrintf("warning: \\%c (\\%X hex) appears in a string\n", c, c);
}

namespace {
// The report's last line: where the failing token begins.
void reportPlace(const char* message, std::size_t place, const Source* in, bool lineEnded) {
  if (!in || !in->name) return;
  if (!lineEnded) consolePrintf("\n");
  TextPlace at = sourcePlace(in, place);
  consolePrintf("%s:%ld:%ld: error: %s\n", in->name, at.line, at.column, message);
}
}  // namespace

void reportWarningAt(const char* file, TextPlace place, const char* text) {
  if (file)
    consolePrintf("%s:%ld:%ld: warning: %s\n", file, place.line, place.column, text);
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
  if (!error.withContext) {
    reportPlace(error.message, error.place, in, false);
    return;
  }
  consolePrintf("\njust before: ");
  int last = -1;
  std::size_t from = error.context < in->size ? error.context : in->size;
  std::size_t n = in->size - from < (std::size_t)kContextBytes ? in->size - from : kContextBytes;
  n = findAny(in->data + from, n, kEndOfText);
  if (n > 0) {
    consoleWrite(in->data + from, n);
    last = in->data[from + n - 1];
  }
  reportPlace(error.message, error.place, in, last == '\n');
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
