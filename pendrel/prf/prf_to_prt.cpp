#include "pendrel/prf/prf_to_prt.h"

#include <cstdio>

#include "pendrel/console/console.h"
#include "pendrel/prf/decimal.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/reader.h"
#include "runtime/exit.h"

namespace {
constexpr int kNumbersPerLine = 25;

// The text so far and who keeps it when the file turns out damaged.
const Sink* textSoFar;
void (*keepText)(const Sink*);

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

void putFormatted(Sink* out, const char* format, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, value);
  sinkPuts(out, buf);
}

// "%d" on the hot path: every entry of every width table.
void putNumber(Sink* out, int value) {
  char buf[12];
  sinkPutPlain(out, buf, (std::size_t)formatDecimal(buf, value));
}

// A terminated text, copied byte for byte without its 0x00.
void copyText(Source* in, Sink* out) {
  for (int c; (c = needByte(in)) != 0;) sinkPutc(out, c);
}

// A counted string as a quoted string, in the forms the reader turns back
// into the same bytes.
void copyQuoted(Source* in, Sink* out) {
  sinkPutc(out, '"');
  for (int n = needByte(in); n > 0; n--) {
    int c = needByte(in);
    if (c == '"' || c == '\\') {
      sinkPutc(out, c);
      sinkPutc(out, c);
    } else if (c == 0x1B) {
      sinkPuts(out, "\\e");
    } else if (c >= 0x20 && c <= 0x7E) {
      sinkPutc(out, c);
    } else {
      char escape[4];
      formatByteEscape(escape, c);
      sinkPutPlain(out, escape, sizeof escape);
    }
  }
  sinkPutc(out, '"');
}

void copyWidthTable(Source* in, Sink* out, int entries) {
  sinkPutc(out, '{');
  for (int j = 0; j < entries; j++) {
    putNumber(out, needWord(in));
    if ((j + 1) % kNumbersPerLine == 0)
      sinkPuts(out, "\n ");
    else if (j + 1 < entries)
      sinkPutc(out, ' ');
  }
  sinkPuts(out, "}\n");
}
}  // namespace

void convertPrfToPrt(Source* in, Sink* out, void (*keep)(const Sink* text)) {
  in->pos = 0;
  sinkReset(out);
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
