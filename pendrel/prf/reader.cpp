#include "pendrel/prf/reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/scan.h"
#include "runtime/exit.h"

namespace {
constexpr int kEndOfText = 0x1A;
constexpr int kMaxNumberChars = 20;
constexpr int kContextBytes = 100;

// Character classes by table: the reader asks them of every byte.
constexpr unsigned char kWhite = 1, kDigit = 2, kNumber = 4, kEndsWord = 8;

struct ClassTable {
  unsigned char of[256] = {};
  constexpr ClassTable() {
    of[(int)' '] = of[(int)'\t'] = of[(int)'\n'] = of[(int)'\r'] = kWhite | kEndsWord;
    of[kEndOfText] = of[(int)';'] = kEndsWord;
    for (int c = '0'; c <= '9'; c++) of[c] = kDigit | kNumber;
    for (int c = 'A'; c <= 'F'; c++) of[c] = of[c + ('a' - 'A')] = kNumber;
  }
};
constexpr ClassTable kClasses;

inline bool hasClass(int c, unsigned char cls) { return c >= 0 && (kClasses.of[c & 0xFF] & cls); }
inline bool isDigit(int c) { return hasClass(c, kDigit); }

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
  // Bytes known to hold no 0x00.
  void addPlain(const unsigned char* bytes, std::size_t n) {
    if (ended) return;
    if (length + 1 < capacity) {
      std::size_t room = capacity - 1 - length;
      std::memcpy(dest + length, bytes, n < room ? n : room);
    }
    length += n;
  }
  void finish() { dest[length + 1 < capacity ? length : capacity - 1] = '\0'; }
};

// A number token from start to p that is too long or does not begin with
// a digit: the report, with the position as the reader leaves it.
[[noreturn]] void numberError(Source* in, const unsigned char* start, const unsigned char* p) {
  if (p - start > kMaxNumberChars) {
    in->pos = (std::size_t)(start - in->data) + kMaxNumberChars + 1;
    parseError("Number is too long", in);
  }
  in->pos = (std::size_t)(p - in->data);
  parseError("Expecting an integer", in);
}

// The rest of a number token that begins at p (a minus sign already
// taken): its value modulo 65536, and p left after it.
inline std::uint32_t scanNumber(Source* in, const unsigned char*& p, const unsigned char* end) {
  const unsigned char* start = p;
  // Modulo 2^32 while reading, which keeps the value modulo 65536 right.
  std::uint32_t value = 0;
  unsigned digit;
  while (p < end && (digit = (unsigned)*p - '0') < 10) {
    value = value * 10 + digit;
    p++;
  }
  bool startsWithDigit = p > start;
  // Hexadecimal letters still belong to the token, but not to its value.
  while (p < end && (kClasses.of[*p] & kNumber)) p++;
  if (p - start > kMaxNumberChars || !startsWithDigit) numberError(in, start, p);
  return value;
}

// The value of the n (1 to 4) digits at p, four bytes of which can be read;
// for a little-endian machine.
inline std::uint32_t digitsValue(const unsigned char* p, unsigned n) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  // The digits as four byte values, the first digit lowest, padded with
  // leading zeros; then pairs, then the whole.
  std::uint32_t d = (w - 0x30303030u) << (8 * (4 - n));
  d = d * 10 + (d >> 8);
  // Bytes 0 and 2 now hold the two pairs: one multiply sums them.
  return ((d & 0x00FF00FFu) * (100u << 16 | 1u)) >> 16;
}

// The usual widths, one to four digits and a byte that ends the token,
// read from the 8 bytes at p eight at a time: their count, and their value
// in *value; 0 for anything else, which scanNumber then reads.
inline unsigned shortNumber(const unsigned char* p, std::uint32_t* value) {
  if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) return 0;
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  // Bit 7 of every byte that is not a digit. Carries and borrows run only
  // from a byte that is not one, so the first flag is exact.
  std::uint64_t notDigit =
      ((w + 0x4646464646464646u) | (w - 0x3030303030303030u)) & 0x8080808080808080u;
  if (notDigit == 0) return 0;
  unsigned n = (unsigned)__builtin_ctzll(notDigit) >> 3;
  if (n - 1 >= 4 || (kClasses.of[p[n]] & kNumber)) return 0;
  *value = digitsValue(p, n);
  return n;
}

// Of the 64 bytes at p, the digits and the white bytes, one bit each.
inline void classify64(const unsigned char* p, std::uint64_t* digits, std::uint64_t* whites) {
#if defined(__SSE2__)
  const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9);
  const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  std::uint64_t d = 0, w = 0;
  for (int k = 0; k < 4; k++) {
    __m128i x = _mm_loadu_si128((const __m128i*)(p + 16 * k));
    __m128i v = _mm_sub_epi8(x, zero);
    __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(v, nine), v);
    __m128i white = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, space), _mm_cmpeq_epi8(x, tab)),
                                 _mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)));
    d |= (std::uint64_t)(unsigned)_mm_movemask_epi8(digit) << (16 * k);
    w |= (std::uint64_t)(unsigned)_mm_movemask_epi8(white) << (16 * k);
  }
  *digits = d;
  *whites = w;
#else
  std::uint64_t d = 0, w = 0;
  for (int k = 0; k < 64; k++) {
    d |= (std::uint64_t)((kClasses.of[p[k]] & kDigit) != 0) << k;
    w |= (std::uint64_t)((kClasses.of[p[k]] & kWhite) != 0) << k;
  }
  *digits = d;
  *whites = w;
#endif
}

// Takes, from p on, the numbers of one to four digits between white bytes
// within the next 64 bytes, up to count of them: how many were taken, with
// p left after the last. p must not stand inside a number.
inline int blockOfNumbers(const unsigned char*& p, std::int16_t* values, int count) {
  std::uint64_t digits, whites;
  classify64(p, &digits, &whites);
  std::uint64_t starts = digits & ~(digits << 1);
  std::uint64_t ends = digits & ~(digits >> 1);  // the last digit of each number
  // The numbers that end, with a white byte, before the first byte that is
  // neither digit nor white and before the first of five digits in a row.
  std::uint64_t other = ~(digits | whites);
  std::uint64_t five = digits & (digits >> 1) & (digits >> 2) & (digits >> 3) & (digits >> 4);
  std::uint64_t stop = other | five | (1ull << 63);
  ends &= ((stop & -stop) - 1) >> 1;
  if (ends == 0 || count <= 0) return 0;
  // Each number on its own: nothing carries from one to the next but the
  // masks of where they start and end.
  std::int16_t* out = values;
  std::int16_t* full = values + count;
  std::uint64_t last;
  for (;;) {
    std::uint64_t s = (std::uint64_t)__builtin_ctzll(starts);
    last = (std::uint64_t)__builtin_ctzll(ends);
    *out++ = (std::int16_t)digitsValue(p + s, (unsigned)(last - s + 1));
    starts &= starts - 1;
    ends &= ends - 1;
    if (ends == 0) break;
    if (out == full) break;
  }
  p += last + 1;
  return (int)(out - values);
}

inline std::int16_t signedValue(std::uint32_t value, bool negative) {
  value &= 0xFFFF;
  if (negative) value = (0x10000 - value) & 0xFFFF;
  return (std::int16_t)(std::uint16_t)value;
}
}  // namespace

bool isWhite(int c) { return hasClass(c, kWhite); }

void skipWhite(Source* in) {
  std::size_t pos = in->pos;
  while (pos < in->size && (kClasses.of[in->data[pos]] & kWhite)) pos++;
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
  // The same steps as expectChar('-') and a token of number characters.
  const unsigned char* p = in->data + in->pos;
  const unsigned char* end = in->data + in->size;
  while (p < end && (kClasses.of[*p] & kWhite)) p++;
  bool negative = p < end && *p == '-';
  p += negative;
  std::uint32_t value = scanNumber(in, p, end);
  in->pos = (std::size_t)(p - in->data);
  return signedValue(value, negative);
}

void readIntegers(Source* in, std::int16_t* values, int count) {
  // readInteger over and over, with the position kept in a local: width
  // tables make this the hottest path.
  const unsigned char* p = in->data + in->pos;
  const unsigned char* end = in->data + in->size;
  for (int i = 0; i < count;) {
    // Plain numbers a block at a time (the block's last one is read as a
    // word that may reach past the block); anything else one by one.
    if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && end - p >= 64 + 8) {
      int taken = blockOfNumbers(p, values + i, count - i);
      i += taken;
      if (taken > 0) continue;
    }
    while (p < end && (kClasses.of[*p] & kWhite)) p++;
    bool negative = p < end && *p == '-';
    p += negative;
    std::uint32_t value;
    unsigned n = end - p >= 8 ? shortNumber(p, &value) : 0;
    if (n != 0)
      p += n;
    else
      value = scanNumber(in, p, end);
    values[i++] = signedValue(value, negative);
  }
  in->pos = (std::size_t)(p - in->data);
}

std::size_t readString(Source* in, char* dest, std::size_t capacity) {
  TokenText text{dest, capacity};
  skipWhite(in);
  const unsigned char* p = in->data + in->pos;
  const unsigned char* end = in->data + in->size;
  if (p < end && *p == '"') {
    // Runs up to the next quote, which ends the string unless a second one
    // follows; the end of the input or 0x1A before it is an error, and a
    // 0x00 ends the text but not the token.
    for (p++;;) {
      const unsigned char* stop = p + findAny(p, (std::size_t)(end - p), '"', kEndOfText, 0);
      if (stop == end || *stop == kEndOfText) parseError("Unexpected end-of-file", nullptr);
      text.addPlain(p, (std::size_t)(stop - p));
      p = stop + 1;
      if (*stop == 0) {
        text.ended = true;
        continue;
      }
      if (p == end || *p != '"') break;
      text.addPlain(p, 1);
      p++;
    }
  } else {
    const unsigned char* start = p;
    p += findAny(p, (std::size_t)(end - p), ' ', '\t', '\n', '\r', kEndOfText, ';');  // kEndsWord
    text.add(start, (std::size_t)(p - start));
  }
  in->pos = (std::size_t)(p - in->data);
  text.finish();
  return text.length;
}

void parseEscapes(const char* text, std::uint8_t* counted) {
  const unsigned char* p = (const unsigned char*)text;
  const unsigned char* end = p + std::strlen(text);
  std::size_t n = 0;
  auto store = [&](int b) {
    if (n < 255) counted[1 + n++] = (std::uint8_t)b;
  };
  while (p < end) {
    // The bytes up to the next backslash stand for themselves.
#if defined(__SSE2__)
    if (end - p >= 16 && n + 16 <= 255) {
      // Sixteen at a time while they fit: the bytes stored past the run
      // are overwritten by what follows it, or lie past the count.
      __m128i x = _mm_loadu_si128((const __m128i*)p);
      _mm_storeu_si128((__m128i*)(counted + 1 + n), x);
      unsigned mask = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\\')));
      std::size_t run = mask ? (unsigned)__builtin_ctz(mask) : 16;
      p += run;
      n += run;
      if (!mask) continue;
    } else
#endif
    {
      std::size_t run = findAny(p, (std::size_t)(end - p), '\\');
      std::size_t room = 255 - n;
      std::memcpy(counted + 1 + n, p, run < room ? run : room);
      n += run < room ? run : room;
      p += run;
      if (p == end) break;
    }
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
