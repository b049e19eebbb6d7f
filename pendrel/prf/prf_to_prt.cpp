#include "pendrel/prf/prf_to_prt.h"

#include "pendrel/console/console.h"
#include "pendrel/prf/decimal.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/reader.h"

namespace {
constexpr int kNumbersPerLine = 25;
constexpr char kEndedEarly[] = "Invalid .prf file format (unexpected end of file)";

// Reports the damage; the conversion stops where it is.
bool damaged(const char* message, Source* in) {
  reportParseError(message, in);
  return false;
}

// Every read goes through these: a file that ends early stops the
// conversion instead of feeding -1 into a text or a count.
bool needByte(Source* in, int* value) {
  *value = prfReadByte(in);
  return *value >= 0 || damaged(kEndedEarly, in);
}

bool needWord(Source* in, int* value) {
  int word = prfReadWord(in);
  *value = (std::int16_t)(std::uint16_t)word;
  return word >= 0 || damaged(kEndedEarly, in);
}

// A number as "%d" writes it.
void putDecimal(Sink* out, int value) {
  char text[12];
  sinkPutPlain(out, text, (std::size_t)formatDecimal(text, value));
}

// A byte or 16-bit field of a record line: a blank and its value.
bool copyByte(Source* in, Sink* out) {
  int value;
  if (!needByte(in, &value)) return false;
  sinkPutc(out, ' ');
  putDecimal(out, value);
  return true;
}

bool copyWord(Source* in, Sink* out) {
  int value;
  if (!needWord(in, &value)) return false;
  sinkPutc(out, ' ');
  putDecimal(out, value);
  return true;
}

// A terminated text, copied byte for byte without its 0x00.
bool copyText(Source* in, Sink* out) {
  bool terminated;
  std::size_t n = prfTextLength(in, &terminated);
  sinkPutText(out, in->data + in->pos, n);
  in->pos += n;
  int zero;
  return needByte(in, &zero);  // the 0x00, or the end of a file that has none
}

// Bytes that a quoted string shows as themselves.
bool showsAsItself(int c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; }

// The text form of one byte of a counted string at q; returns the end.
char* quotedByte(char* q, int c) {
  if (showsAsItself(c)) {
    *q++ = (char)c;
  } else if (c == '"' || c == '\\') {
    *q++ = (char)c;
    *q++ = (char)c;
  } else if (c == 0x1B) {
    *q++ = '\\';
    *q++ = 'e';
  } else {
    formatByteEscape(q, c);
    q += 4;
  }
  return q;
}

// A counted string as a quoted string, in the forms the reader turns back
// into the same bytes. The forms hold no line end, so nothing is
// translated.
bool copyQuoted(Source* in, Sink* out) {
  sinkPutc(out, '"');
  int n;
  if (!needByte(in, &n)) return false;
  std::size_t have = (std::size_t)n < sourceLeft(in) ? (std::size_t)n : sourceLeft(in);
  const unsigned char* p = in->data + in->pos;
  char* start = (char*)sinkSpace(out, 4 * have + 1);  // at most four characters a byte
  char* q = start;
  for (std::size_t i = 0; i < have; i++) q = quotedByte(q, p[i]);
  sinkTake(out, (std::size_t)(q - start));
  in->pos += have;
  int c;
  if (have < (std::size_t)n) return needByte(in, &c);  // the file ends within the string
  sinkPutc(out, '"');
  return true;
}

// The entries of a width table between braces, 25 to a line, each line
// after the first beginning with a blank.
bool copyWidthTable(Source* in, Sink* out, int entries) {
  int present = (int)(sourceLeft(in) / 2) < entries ? (int)(sourceLeft(in) / 2) : entries;
  // Each entry in at most 6 characters and a separator of up to 3.
  char* start = (char*)sinkSpace(out, 1 + 9 * (std::size_t)present);
  char* q = start;
  const unsigned char* p = in->data + in->pos;
  *q++ = '{';
  int column = 0;
  for (int j = 0; j < present; j++) {
    q += formatDecimal(q, prfWordAt(p + 2 * j));
    if (++column == kNumbersPerLine) {
      column = 0;
      if (out->text) *q++ = '\r';
      *q++ = '\n';
      *q++ = ' ';
    } else if (j + 1 < entries) {
      *q++ = ' ';
    }
  }
  sinkTake(out, (std::size_t)(q - start));
  in->pos += 2 * (std::size_t)present;
  int value;
  if (present < entries) return needWord(in, &value);  // the file ends within the table
  sinkPuts(out, "}\n");
  return true;
}

// A font record's line, and its width table after it when it has one.
bool copyFont(Source* in, Sink* out, int entries, int* tablesExpected) {
  int pitch;
  if (!copyText(in, out) || !copyByte(in, out) /* height */ || !copyByte(in, out) /* style */ ||
      !copyWord(in, out) /* extraWord */ || !needWord(in, &pitch))
    return false;
  // A table number comes back as -1: the text numbers tables by order.
  sinkPutc(out, ' ');
  putDecimal(out, pitch > 0 ? pitch : -1);
  if (!copyByte(in, out)) return false;  // modeFlag
  sinkPutc(out, ' ');
  if (!copyQuoted(in, out)) return false;
  sinkPutc(out, ' ');
  if (!copyQuoted(in, out)) return false;
  sinkPutc(out, '\n');
  if (pitch > 0) return true;
  --*tablesExpected;
  return copyWidthTable(in, out, entries);
}

bool copyColorAttr(Source* in, Sink* out) {
  if (!copyText(in, out) || !copyByte(in, out)) return false;  // name, number
  sinkPutc(out, ' ');
  if (!copyQuoted(in, out)) return false;
  sinkPutc(out, ' ');
  if (!copyQuoted(in, out)) return false;
  sinkPutc(out, '\n');
  return true;
}
}  // namespace

bool convertPrfToPrt(Source* in, Sink* out) {
  in->pos = 0;
  sinkReset(out);
  sinkExpect(out, 2 * in->size + 4096);  // room for the usual text

  sinkPutc(out, '"');
  if (!copyText(in, out)) return false;
  sinkPuts(out, "\"\n");

  int mark, version;
  if (!needByte(in, &mark) || !needByte(in, &version)) return false;  // the mark, whatever it holds
  if (prfHasMinorVersion(version)) prfReadByte(in);
  if (version > kPrfMaxVersion) {
    consolePrintf("Incompatible PRF file version (%d), requires new Pendrel version.\n",
                  version);
    return false;
  }
  int entries = prfTableEntries(version);

  int fontCount;
  if (!needByte(in, &fontCount)) return false;
  if (fontCount > kPrfMaxFonts) return damaged("Invalid .prf file format (number of fonts)", in);
  putDecimal(out, fontCount);
  sinkPutc(out, '\n');

  int tablesExpected;
  if (!needByte(in, &tablesExpected)) return false;
  for (int i = 0; i < fontCount; i++)
    if (!copyFont(in, out, entries, &tablesExpected)) return false;
  if (tablesExpected != 0)
    return damaged("Invalid .prf file format (number of width tables)", in);

  int colorAttrCount = prfReadColorAttrCount(in, version);
  if (colorAttrCount > kPrfMaxColorAttrs)
    return damaged("Invalid .prf file format (number of colors/general attributes)", in);
  putDecimal(out, colorAttrCount);
  sinkPutc(out, '\n');

  for (int i = 0; i < colorAttrCount; i++)
    if (!copyColorAttr(in, out)) return false;
  return true;
}
