#include "pendrel/prf/prf_to_prt.h"

#include <cstdio>

#include "pendrel/console/console.h"
#include "pendrel/prf/decimal.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/output_check.h"
#include "pendrel/prf/reader.h"
#include "runtime/exit.h"
#include "runtime/stream.h"

namespace {
constexpr int kNumbersPerLine = 25;

// Every read goes through these: a file that ends early ends the run
// instead of feeding -1 into a text or a count.
int needByte(Stream* in) {
  int c = prfReadByte(in);
  if (c < 0) parseError("Invalid .prf file format (unexpected end of file)", in);
  return c;
}

int needWord(Stream* in) {
  int w = prfReadWord(in);
  if (w < 0) parseError("Invalid .prf file format (unexpected end of file)", in);
  return (std::int16_t)(std::uint16_t)w;
}

void putFormatted(Stream* out, const char* format, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, value);
  streamPuts(out, buf);
}

// "%d" on the hot path: every entry of every width table.
void putNumber(Stream* out, int value) {
  char buf[12];
  streamPutPlain(out, buf, (std::size_t)formatDecimal(buf, value));
}

// A terminated text, copied byte for byte without its 0x00.
void copyText(Stream* in, Stream* out) {
  for (int c; (c = needByte(in)) != 0;) streamPutc(out, c);
}

// A counted string as a quoted string, in the forms the reader turns back
// into the same bytes.
void copyQuoted(Stream* in, Stream* out) {
  streamPutc(out, '"');
  for (int n = needByte(in); n > 0; n--) {
    int c = needByte(in);
    if (c == '"' || c == '\\') {
      streamPutc(out, c);
      streamPutc(out, c);
    } else if (c == 0x1B) {
      streamPuts(out, "\\e");
    } else if (c >= 0x20 && c <= 0x7E) {
      streamPutc(out, c);
    } else {
      char escape[4];
      formatByteEscape(escape, c);
      streamPutPlain(out, escape, sizeof escape);
    }
  }
  streamPutc(out, '"');
}

void copyWidthTable(Stream* in, Stream* out, int entries) {
  streamPutc(out, '{');
  for (int j = 0; j < entries; j++) {
    putNumber(out, needWord(in));
    if ((j + 1) % kNumbersPerLine == 0)
      streamPuts(out, "\n ");
    else if (j + 1 < entries)
      streamPutc(out, ' ');
  }
  streamPuts(out, "}\n");
}
}  // namespace

void convertPrfToPrt(char* prfName, char* prtName, std::size_t capacity) {
  Stream* in = openForReading(prfName, capacity);
  Stream* out = createForWriting(prtName, capacity, 'a');

  streamPutc(out, '"');
  copyText(in, out);
  streamPuts(out, "\"\n");

  needByte(in);  // the end-of-text mark, whatever it holds
  int version = needByte(in);
  if (prfHasMinorVersion(version)) prfReadByte(in);
  if (version > kPrfMaxVersion) {
    consolePrintf("Incompatible PRF file version (%d), requires new Pendrel version.\n",
                  version);
    programExit(1);
  }
  int entries = prfTableEntries(version);

  int fontCount = needByte(in);
  if (fontCount > kPrfMaxFonts) parseError("Invalid .prf file format (number of fonts)", in);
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
    streamPutc(out, ' ');
    copyQuoted(in, out);
    streamPutc(out, '\n');
    if (pitch <= 0) {
      tablesExpected--;
      copyWidthTable(in, out, entries);
    }
    checkOutput(out, prtName);
  }
  if (tablesExpected != 0)
    parseError("Invalid .prf file format (number of width tables)", in);

  int colorAttrCount = 0;
  if (prfHasColorAttrs(version)) {
    colorAttrCount = prfReadByte(in);
    if (colorAttrCount == kPrfEndOfText || colorAttrCount < 0) colorAttrCount = 0;
  }
  if (colorAttrCount > kPrfMaxColorAttrs)
    parseError("Invalid .prf file format (number of colors/general attributes)", in);
  putFormatted(out, "%d\n", colorAttrCount);

  for (int i = 0; i < colorAttrCount; i++) {
    copyText(in, out);
    putFormatted(out, " %d ", needByte(in));  // number
    copyQuoted(in, out);
    streamPutc(out, ' ');
    copyQuoted(in, out);
    streamPutc(out, '\n');
  }

  streamClose(in);
  closeOutput(out, prtName);
}
