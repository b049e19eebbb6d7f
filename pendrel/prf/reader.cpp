#include "pendrel/prf/reader.h"

#include "pendrel/console/console.h"
#include "runtime/exit.h"

namespace {
constexpr int kEndOfText = 0x1A;
constexpr int kMaxNumberChars = 20;
constexpr int kContextBytes = 100;

// Character classes by table: the reader asks them of every byte.
constexpr unsigned char kWhite = 1, kDigit = 2, kNumber = 4;

struct ClassTable {
  unsigned char of[256] = {};
  constexpr ClassTable() {
    of[(int)' '] = of[(int)'\t'] = of[(int)'\n'] = of[(int)'\r'] = kWhite;
    for (int c = '0'; c <= '9'; c++) of[c] = kDigit | kNumber;
    for (int c = 'A'; c <= 'F'; c++) of[c] = of[c + ('a' - 'A')] = kNumber;
  }
};
constexpr ClassTable kClasses;

inline bool hasClass(int c, unsigned char cls) { return c >= 0 && (kClasses.of[c & 0xFF] & cls); }
inline bool isNumberChar(int c) { return hasClass(c, kNumber); }
inline bool isDigit(int c) { return hasClass(c, kDigit); }

// Collects a token's bytes: the text ends at a 0x00, and what does not fit
// is dropped while the length keeps counting.
struct TokenSink {
  char* dest;
  std::size_t capacity;
  std::size_t length = 0;
  bool ended = false;

  void add(int c) {
    if (ended) return;
    if (c == 0) {
      ended = true;
      return;
    }
    if (length + 1 < capacity) dest[length] = (char)c;
    length++;
  }
  void finish() { dest[length + 1 < capacity ? length : capacity - 1] = '\0'; }
};
}  // namespace

bool isWhite(int c) { return hasClass(c, kWhite); }

void skipWhite(Source* in) {
  std::size_t pos = in->pos;
  while (pos < in->size && hasClass(in->data[pos], kWhite)) pos++;
  in->pos = pos;
}

bool expectChar(int expected, Source* in, bool consume) {
  skipWhite(in);
  if (in->pos >= in->size) return false;
  bool match = in->data[in->pos] == expected;
  if (match && consume) in->pos++;
  return match;
}

std::int16_t readInteger(Source* in) {
  // The same steps as expectChar('-') and a token of number characters,
  // with the position in a local: width tables make this the hottest path.
  const unsigned char* p = in->data + in->pos;
  const unsigned char* end = in->data + in->size;
  while (p < end && hasClass(*p, kWhite)) p++;
  bool negative = p < end && *p == '-';
  if (negative) p++;
  const unsigned char* start = p;
  // Modulo 2^32 while reading, which keeps the value modulo 65536 right.
  std::uint32_t value = 0;
  for (; p < end && isDigit(*p); p++) value = value * 10 + (std::uint32_t)(*p - '0');
  bool startsWithDigit = p > start;
  // Hexadecimal letters still belong to the token, but not to its value.
  while (p < end && isNumberChar(*p)) p++;
  if (p - start > kMaxNumberChars) {
    in->pos = (std::size_t)(start - in->data) + kMaxNumberChars + 1;
    parseError("Number is too long", in);
  }
  in->pos = (std::size_t)(p - in->data);
  if (!startsWithDigit) parseError("Expecting an integer", in);
  value &= 0xFFFF;
  if (negative) value = (0x10000 - value) & 0xFFFF;
  return (std::int16_t)(std::uint16_t)value;
}

std::size_t readString(Source* in, char* dest, std::size_t capacity) {
  TokenSink sink{dest, capacity};
  skipWhite(in);
  int c = sourceGetc(in);
  if (c == '"') {
    for (;;) {
      c = sourceGetc(in);
      if (c == kEndOfText || c < 0) parseError("Unexpected end-of-file", nullptr);
      if (c == '"') {
        c = sourceGetc(in);
        if (c != '"') {
          sourceUngetc(in, c);
          break;
        }
      }
      sink.add(c);
    }
  } else {
    while (c >= 0 && !isWhite(c) && c != kEndOfText && c != ';') {
      sink.add(c);
      c = sourceGetc(in);
    }
    sourceUngetc(in, c);
  }
  sink.finish();
  return sink.length;
}

void parseEscapes(const char* text, std::uint8_t* counted) {
  const unsigned char* p = (const unsigned char*)text;
  int n = 0;
  auto store = [&](int b) {
    if (n < 255) counted[1 + n++] = (std::uint8_t)b;
  };
  while (*p) {
    int c = *p++;
    if (c != '\\') {
      store(c);
      continue;
    }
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
      consolePrintf("warning: \\%c (\\%X hex) appears in a string\n", d, d);
      store(d);
      if (d == 0) break;
      p++;
    }
  }
  counted[0] = (std::uint8_t)n;
}

void reportParseError(const char* message, Source* in) {
  consolePrintf("%s", message);
  if (!in) return;
  consolePrintf("\njust before: ");
  for (int i = 0; i < kContextBytes; i++) {
    int c = sourceGetc(in);
    if (c < 0 || c == kEndOfText) break;
    consolePutc(c);
  }
}

void parseError(const char* message, Source* in) {
  reportParseError(message, in);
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
