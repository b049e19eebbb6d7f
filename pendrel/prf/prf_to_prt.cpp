#include "pendrel/prf/prf_to_prt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/decimal.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/reader.h"
#include "runtime/exit.h"

namespace {
constexpr int kNumbersPerLine = 25;

// The text so far and who keeps it when the file turns out damaged.
Sink* textSoFar;
void (*keepText)(Sink*);

[[noreturn]] void damaged(const char* message, Source* in) {
  reportParseError(message, in);
  if (keepText) keepText(textSoFar);
  programExit(1);
}

// Every read goes through these: a file that ends early ends the run
// instead of feeding -1 into a text or a count.
int needByte(Source* in) {
  int c = prfReadByte(in);
  if (c < 0) damaged("Invalid .prf file format (unexpected end of file)", in);
  return c;
}

int needWord(Source* in) {
  int w = prfReadWord(in);
  if (w < 0) damaged("Invalid .prf file format (unexpected end of file)", in);
  return (std::int16_t)(std::uint16_t)w;
}

// Each format here is a "%d" between short fixed texts, and each value has
// 16 bits: formatDecimal gives what "%d" gives for every such value (the
// tests compare them all), without a formatted print for each field.
void putFormatted(Sink* out, const char* format, int value) {
  const char* conversion = std::strstr(format, "%d");
  unsigned char* start = sinkSpace(out, 32);
  unsigned char* q = start;
  for (const char* f = format; f < conversion; f++) *q++ = (unsigned char)*f;  // no line ends
  q += formatDecimal((char*)q, value);
  sinkTake(out, (std::size_t)(q - start));
  sinkPuts(out, conversion + 2);
}

// A terminated text, copied byte for byte without its 0x00.
void copyText(Source* in, Sink* out) {
  bool terminated;
  std::size_t n = prfTextLength(in, &terminated);
  sinkPutText(out, in->data + in->pos, n);
  in->pos += n;
  needByte(in);  // the 0x00, or the end of the file that has none
}

// Bytes that a quoted string shows as themselves.
struct PlainTable {
  bool of[256] = {};
  constexpr PlainTable() {
    for (int c = 0x20; c <= 0x7E; c++) of[c] = c != '"' && c != '\\';
  }
};
constexpr PlainTable kPlain;

// Of the eight bytes at p, tested on the word at once, those that do not
// show as themselves (below 0x20 or above 0x7E, a quote, a backslash): bit 7
// of each, exact up to the first one, as carries and borrows run only from
// such a byte. 0 when all eight are plain.
inline std::uint64_t specialBytes(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  std::uint64_t quote = w ^ ('"' * kOnes), backslash = w ^ ('\\' * kOnes);
  std::uint64_t special = ((w - 0x20 * kOnes) & ~w) | ((w + kOnes) | w) |
                          ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash);
  return special & kHigh;
}

// The text form of one byte of a counted string at q; returns the end.
inline unsigned char* quotedByte(unsigned char* q, int c) {
  if (kPlain.of[c]) {
    *q++ = (unsigned char)c;
  } else if (c == '"' || c == '\\') {
    *q++ = (unsigned char)c;
    *q++ = (unsigned char)c;
  } else if (c == 0x1B) {
    *q++ = '\\';
    *q++ = 'e';
  } else {
    formatByteEscape((char*)q, c);
    q += 4;
  }
  return q;
}

// A counted string as a quoted string, in the forms the reader turns back
// into the same bytes.
void copyQuoted(Source* in, Sink* out) {
  sinkPutc(out, '"');
  int n = needByte(in);
  // The bytes that are there, each in at most four characters; the plain
  // ones go in blocks, up to the first that is not.
  std::size_t take = (std::size_t)n < sourceLeft(in) ? (std::size_t)n : sourceLeft(in);
  const unsigned char* p = in->data + in->pos;
  unsigned char* start = sinkSpace(out, 4 * take + 1);
  unsigned char* q = start;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen at a time where the machine has the registers for it; what is
  // written so far is at most four per byte, so sixteen more fit.
  const __m128i below = _mm_set1_epi8(0x1F), above = _mm_set1_epi8(0x7F);
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  while (i + 16 <= take) {
    __m128i x = _mm_loadu_si128((const __m128i*)(p + i));
    _mm_storeu_si128((__m128i*)q, x);
    __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, below), x),
                     _mm_cmpeq_epi8(_mm_max_epu8(x, above), x)),
        _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)));
    unsigned mask = (unsigned)_mm_movemask_epi8(special);
    if (mask == 0) {
      q += 16;
      i += 16;
      continue;
    }
    unsigned plain = (unsigned)__builtin_ctz(mask);
    q = quotedByte(q + plain, p[i + plain]);
    i += plain + 1;
  }
#endif
  // The word's first byte is its lowest on a little-endian machine.
  while (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && i + 8 <= take) {
    std::uint64_t special = specialBytes(p + i);
    // Eight bytes fit: what is written so far is at most four per byte.
    std::memcpy(q, p + i, 8);
    if (special == 0) {
      q += 8;
      i += 8;
      continue;
    }
    unsigned plain = (unsigned)__builtin_ctzll(special) >> 3;
    q = quotedByte(q + plain, p[i + plain]);
    i += plain + 1;
  }
  for (; i < take; i++) q = quotedByte(q, p[i]);
  sinkTake(out, (std::size_t)(q - start));
  in->pos += take;
  if (take < (std::size_t)n) needByte(in);  // the file ends within the string
  sinkPutc(out, '"');
}

void copyWidthTable(Source* in, Sink* out, int entries) {
  // Each entry in at most 6 characters and a separator of up to 3.
  unsigned char* start = sinkSpace(out, 1 + 9 * (std::size_t)entries + 3);
  unsigned char* q = start;
  const unsigned char* p = in->data + in->pos;
  int present = (int)(sourceLeft(in) / 2) < entries ? (int)(sourceLeft(in) / 2) : entries;
  *q++ = '{';
  auto entry = [](const unsigned char* e) {
    std::int16_t v;
    prfWordsFromBytes(&v, e, 1);
    return v;
  };
  for (int j = 0; j < present;) {
    // A line at a time: a space after each number but the line's last.
    int row = present - j < kNumbersPerLine ? present - j : kNumbersPerLine;
    const unsigned char* e = p + 2 * (std::size_t)j;
    const unsigned char* last = e + 2 * (std::size_t)(row - 1);
    for (; e < last; e += 2) {
      q += formatDecimal((char*)q, entry(e));
      *q++ = ' ';
    }
    q += formatDecimal((char*)q, entry(last));
    j += row;
    if (row == kNumbersPerLine) {
      if (out->text) *q++ = '\r';
      *q++ = '\n';
      *q++ = ' ';
    } else if (j < entries) {
      *q++ = ' ';
    }
  }
  sinkTake(out, (std::size_t)(q - start));
  in->pos += 2 * (std::size_t)present;
  if (present < entries) needWord(in);  // the file ends within the table
  sinkPuts(out, "}\n");
}
}  // namespace

void convertPrfToPrt(Source* in, Sink* out, void (*keep)(Sink* text)) {
  in->pos = 0;
  sinkReset(out);
  // Room for the usual text at once; a file of short numbers and many
  // escapes may still need more.
  sinkExpect(out, 2 * in->size + 4096);
  textSoFar = out;
  keepText = keep;

  sinkPutc(out, '"');
  copyText(in, out);
  sinkPuts(out, "\"\n");

  needByte(in);  // the end-of-text mark, whatever it holds
  int version = needByte(in);
  if (prfHasMinorVersion(version)) prfReadByte(in);
  if (version > kPrfMaxVersion) {
    consolePrintf("Incompatible PRF file version (%d), requires new Pendrel version.\n",
                  version);
    if (keep) keep(out);
    programExit(1);
  }
  int entries = prfTableEntries(version);

  int fontCount = needByte(in);
  if (fontCount > kPrfMaxFonts) damaged("Invalid .prf file format (number of fonts)", in);
  putFormatted(out, "%d\n", fontCount);

  int tablesExpected = needByte(in);
  for (int i = 0; i < fontCount; i++) {
    copyText(in, out);
    putFormatted(out, " %d", needByte(in));  // height
    putFormatted(out, " %d", needByte(in));  // style
    putFormatted(out, " %d", needWord(in));  // extraWord
    int pitch = needWord(in);
    // A table number comes back as -1: the text numbers tables by order.
    putFormatted(out, " %d", pitch > 0 ? pitch : -1);
    putFormatted(out, " %d ", needByte(in));  // modeFlag
    copyQuoted(in, out);
    sinkPutc(out, ' ');
    copyQuoted(in, out);
    sinkPutc(out, '\n');
    if (pitch <= 0) {
      tablesExpected--;
      copyWidthTable(in, out, entries);
    }
  }
  if (tablesExpected != 0) damaged("Invalid .prf file format (number of width tables)", in);

  int colorAttrCount = 0;
  if (prfHasColorAttrs(version)) {
    colorAttrCount = prfReadByte(in);
    if (colorAttrCount == kPrfEndOfText || colorAttrCount < 0) colorAttrCount = 0;
  }
  if (colorAttrCount > kPrfMaxColorAttrs)
    damaged("Invalid .prf file format (number of colors/general attributes)", in);
  putFormatted(out, "%d\n", colorAttrCount);

  for (int i = 0; i < colorAttrCount; i++) {
    copyText(in, out);
    putFormatted(out, " %d ", needByte(in));  // number
    copyQuoted(in, out);
    sinkPutc(out, ' ');
    copyQuoted(in, out);
    sinkPutc(out, '\n');
  }
  keepText = nullptr;
}
