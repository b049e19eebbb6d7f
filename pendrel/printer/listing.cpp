#include "pendrel/printer/listing.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/layout.h"
#include "pendrel/printer/channel.h"
#include "pendrel/printer/commands.h"
#include "runtime/exit.h"

namespace {
constexpr int kLineDots = 50;  // one printed line, 1/6 inch

// The printed page: 80 columns of the default font fit across it, 63 lines
// down. A line of text keeps to 78 columns; a break at a blank further left
// than column 41 would leave too short a line. The samples' numbers take the
// columns from 55 on. A page ends after 60 lines.
constexpr int kLastColumn = 78;
constexpr int kFirstBreakColumn = 41;
constexpr int kSampleColumn = 54;
constexpr int kPageLines = 60;

// The text of the line being printed, held from its first column until the
// line is complete, so that a line too long for the page can be broken at a
// blank; and the line ends on the current page.
struct PrintLine {
  char held[kLastColumn + 1];
  int columns;
  int lineEnds;
};

// One load: the input, where the text goes, and how to report damage.
struct Load {
  Source* in;
  bool tooLong;  // the file goes on past the largest valid one
  const char* name;
  bool printer;  // level 3
  bool consoleMidLine;  // level 1 is echoing the commentary
  PrintLine line;
};

constexpr char kNotAvailable[] = "native fonts not available.\n";

// The file is cut short: nothing it would have told can be trusted.
bool endedEarly(Load& ld) {
  if (ld.consoleMidLine) consolePutc('\n');
  if (ld.tooLong)
    consolePrintf("The .prf file '%s' is longer than any valid one, %s", ld.name, kNotAvailable);
  else
    consolePrintf("The .prf file '%s' ends too early, %s", ld.name, kNotAvailable);
  return false;
}

// Anything printed at the start of a line after a full page begins a new
// page; empty lines never do, so no page comes out blank.
void startPrinting(PrintLine& line) {
  if (line.lineEnds < kPageLines) return;
  prFormFeed();
  line.lineEnds = 0;
}

void sendHeld(PrintLine& line, int n) {
  if (n == 0) return;
  startPrinting(line);
  prWrite((const unsigned char*)line.held, (std::size_t)n);
}

void lineEnd(PrintLine& line) {
  listNewline(true);
  line.lineEnds++;
}

// The line is complete: it goes out as it is.
void flushLine(PrintLine& line) {
  sendHeld(line, line.columns);
  line.columns = 0;
}

void newline(Load& ld) {
  if (!ld.printer) {
    listNewline(false);
    return;
  }
  PrintLine& line = ld.line;
  flushLine(line);
  // Only an empty line can end past a full page: it is left out, as it
  // would fall off the bottom (and with moves by rows eject a page).
  if (line.lineEnds >= kPageLines) return;
  lineEnd(line);
}

// One byte of the listing's text on the printer. A CR or LF in the text
// starts its own line; a line that would pass the last column is broken at
// its last blank in reach (which is dropped), else after the last column.
void printText(PrintLine& line, int c) {
  if (c == '\r' || c == '\n') {
    flushLine(line);
    prPuts(c == '\n' ? "\n" : "\r");
    return;
  }
  line.held[line.columns++] = (char)c;
  if (line.columns <= kLastColumn) return;
  int cut = kLastColumn, skip = 0;
  for (int k = kLastColumn; k >= kFirstBreakColumn - 1; k--) {
    if (line.held[k] == ' ') {
      cut = k;
      skip = 1;
      break;
    }
  }
  sendHeld(line, cut);
  lineEnd(line);
  line.columns -= cut + skip;
  std::memmove(line.held, line.held + cut + skip, line.columns);
}

void printTextRun(PrintLine& line, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; i++) printText(line, p[i]);
}

// Formatted text of the listing on the printer.
void show(Load& ld, const char* format, ...) __attribute__((format(printf, 2, 3)));
void show(Load& ld, const char* format, ...) {
  char text[80];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  printTextRun(ld.line, (const unsigned char*)text, std::strlen(text));
}

// One byte of text, as "%c" through the level's output gives it.
void outByte(Load& ld, int c) {
  if (ld.printer)
    printText(ld.line, c);
  else
    consolePutc(c);
}

// A sample goes after its line's text, or on a line of its own when that
// text reaches into the sample's columns.
void startSample(Load& ld) {
  PrintLine& line = ld.line;
  bool ownLine = line.columns >= kSampleColumn;
  flushLine(line);
  if (ownLine) lineEnd(line);
  startPrinting(line);
  prPuts("\r");
}

// Takes n bytes of the input, or reports the end when fewer are left (the
// input then stands at its end, as byte reads would leave it).
bool take(Load& ld, std::size_t n, const unsigned char** bytes) {
  Source* in = ld.in;
  *bytes = in->data + in->pos;
  if (sourceLeft(in) < n) {
    in->pos = in->size;
    return endedEarly(ld);
  }
  in->pos += n;
  return true;
}

// A terminated text; on the printer each byte is shown.
bool readText(Load& ld) {
  Source* in = ld.in;
  bool terminated;
  std::size_t n = prfTextLength(in, &terminated);
  if (ld.printer) printTextRun(ld.line, in->data + in->pos, n);
  in->pos += n;
  if (!terminated) return endedEarly(ld);
  in->pos++;
  return true;
}

// A counted string into a fresh allocation owned by *slot.
bool readCounted(Load& ld, std::uint8_t** slot, const char* what) {
  int length = prfReadByte(ld.in);
  if (length < 0) return endedEarly(ld);
  std::uint8_t* s = (std::uint8_t*)std::malloc((std::size_t)length + 1);
  if (!s) {
    if (ld.printer) flushLine(ld.line);
    consolePrintf("%s: No more room in memory\n", what);
    programExit(1);
  }
  *slot = s;
  s[0] = (std::uint8_t)length;
  std::size_t have = sourceLeft(ld.in) < (std::size_t)length ? sourceLeft(ld.in) : length;
  std::memcpy(s + 1, ld.in->data + ld.in->pos, have);
  const unsigned char* bytes;
  return take(ld, (std::size_t)length, &bytes);
}

bool skipCounted(Load& ld) {
  int length = prfReadByte(ld.in);
  if (length < 0) return endedEarly(ld);
  const unsigned char* bytes;
  return take(ld, (std::size_t)length, &bytes);
}

bool readFont(Load& ld, int i, int version) {
  NativeFont& font = nativeFontTable.entries[i];
  if (ld.printer) {
    if (i <= 9)
      show(ld, "\\fn\\f%c is: ", '0' + i);
    else
      show(ld, "\\fn\\fx%02d is: ", i);
  }
  if (!readText(ld)) return false;

  int height = prfReadByte(ld.in);
  if (height < 0) return endedEarly(ld);
  font.height = (std::uint16_t)height;
  if (ld.printer) show(ld, ", %d points, ", height * 72 / 300);

  int style = prfReadByte(ld.in);
  if (style < 0) return endedEarly(ld);
  if (ld.printer) show(ld, "%s", style == 0 ? "" : style == 1 ? "italic, " : "bold, ");

  int extra = prfReadWord(ld.in);
  int pitchWord = extra < 0 ? -1 : prfReadWord(ld.in);
  if (pitchWord < 0) return endedEarly(ld);
  font.extraWord = (std::int16_t)extra;
  int pitch = (std::int16_t)pitchWord;
  font.pitch = (std::int16_t)pitch;
  int widthTables = nativeWidthTables.widthTableCount;
  if (pitch <= 0 && -pitch >= widthTables) {
    consolePrintf("The .prf file '%s' is damaged (font %d uses width table %d of %d), %s",
                  ld.name, i, -pitch, widthTables, kNotAvailable);
    return false;
  }
  if (ld.printer) {
    if (pitch >= 1)
      show(ld, "%4.1f cpi", 300.0 / pitch);
    else
      show(ld, "proportional");
  }

  int modeFlag = prfReadByte(ld.in);
  if (modeFlag < 0) return endedEarly(ld);
  font.modeFlag = (std::uint8_t)modeFlag;
  if (!readCounted(ld, &font.selectString, "Native Font String")) return false;

  if (ld.printer) {
    startSample(ld);
    prPrintf("%56d: ", i);
    prSelectFont(i);
    prPuts("Quillotype");
    prSelectFont(0);
    prSelectFont(-1);
    newline(ld);
  }
  if (!skipCounted(ld)) return false;

  if (pitch <= 0) {
    std::int16_t* table = nativeWidthTables.tables[-pitch];
    int entries = prfTableEntries(version);
    const unsigned char* bytes;
    if (!take(ld, 2 * (std::size_t)entries, &bytes)) return false;
    prfWordsFromBytes(table, bytes, entries);  // the block starts empty: the rest stay 0
  }
  return true;
}

bool readColorAttr(Load& ld, int j) {
  NativeColorAttr& entry = nativeColorAttrTable.entries[j];
  int label = j < 10 ? '0' + j : 'a' + (j - 10);
  if (ld.printer) show(ld, "\\e%c is: ", label);
  if (!readText(ld)) return false;
  int number = prfReadByte(ld.in);
  if (number < 0) return endedEarly(ld);
  entry.number = (std::uint8_t)number;
  if (!readCounted(ld, &entry.attrString, "Color/General Attributes String")) return false;
  if (ld.printer) {
    startSample(ld);
    prPrintf("%56c: ", label);
    prSelectAttr(j);
    prPuts("Quillotype");
    prSelectAttr(0);
    newline(ld);
  }
  return skipCounted(ld);
}

// The whole load; false when the file was rejected (the message has been
// shown).
bool loadFile(Load& ld) {
  if (ld.printer) {
    prInit();
    prSelectFont(-1);
    show(ld, ".prf file: ");
    for (const char* p = ld.name; *p; p++) printText(ld.line, (unsigned char)*p);
    show(ld, "  (");
  }
  ld.consoleMidLine = !ld.printer;
  for (;;) {
    int c = prfReadByte(ld.in);
    if (c < 0) return endedEarly(ld);
    if (c == 0) break;
    outByte(ld, c);
  }
  ld.consoleMidLine = false;
  if (ld.printer) {
    show(ld, ")");
    newline(ld);
    newline(ld);
    show(ld, "The native font numbers for this .prf file are as follows");
    newline(ld);
  }
  newline(ld);

  int mark = prfReadByte(ld.in);
  int version = mark < 0 ? -1 : prfReadByte(ld.in);
  if (version < 0) return endedEarly(ld);
  int minor = prfHasMinorVersion(version) ? prfReadByte(ld.in) : 0;
  if (version > kPrfMaxVersion) {
    consolePrintf("Incompatible PRF file version (%d), native fonts not available.\n", version);
    return false;
  }
  if (minor < 0) return endedEarly(ld);

  int fonts = prfReadByte(ld.in);
  int widthTables = fonts < 0 ? -1 : prfReadByte(ld.in);
  if (widthTables < 0) return endedEarly(ld);
  if (fonts > kNativeMaxFonts) {
    consolePrintf("The .prf file '%s' is damaged (%d fonts, at most %d), %s", ld.name, fonts,
                  kNativeMaxFonts, kNotAvailable);
    return false;
  }
  if (widthTables != 0) {
    std::size_t bytes = (std::size_t)widthTables * sizeof *nativeWidthTables.tables;
    void* block = std::malloc(bytes);
    if (!block) {
      consolePrintf("Native Width Tables: No more room in memory\n");
      programExit(1);
    }
    std::memset(block, 0, bytes);  // a table that no font fills stays empty
    nativeWidthTables.tables = (std::int16_t(*)[kNativeTableEntries])block;
    nativeWidthTables.widthTableCount = (std::int16_t)widthTables;
  }
  nativeFontTable.fontCount = (std::int16_t)fonts;
  for (int i = 0; i < fonts; i++)
    if (!readFont(ld, i, version)) return false;
  if (ld.printer) newline(ld);

  if (!prfHasColorAttrs(version)) return true;
  int count = prfReadByte(ld.in);  // the section may be missing
  if (count < 0) count = 0;
  if (count > kNativeMaxColorAttrs) {
    consolePrintf("The .prf file '%s' is damaged (%d colors/general attributes, at most %d), %s",
                  ld.name, count, kNativeMaxColorAttrs, kNotAvailable);
    return false;
  }
  nativeColorAttrTable.colorAttrCount = (std::int16_t)count;
  if (ld.printer && count != 0) {
    show(ld, "The Color/Attribute numbers for this .prf file are as follows");
    newline(ld);
  }
  newline(ld);
  for (int j = 0; j < count; j++)
    if (!readColorAttr(ld, j)) return false;
  return true;
}
}  // namespace

void listNewline(bool onPrinter) {
  if (onPrinter) {
    prPutc('\r');
    prMoveVert(kLineDots);
  } else {
    consolePutc('\n');
  }
}

void loadNativeFonts(const Source* prf, const char* prfName, int level) {
  if (!prf) {
    consolePrintf("Can't find the .prf file '%s'.  Not using multiple native fonts.\n", prfName);
    nativeFontTable.fontCount = 0;
    return;
  }
  Source in = sourceOver(prf->data, prf->size < kPrfMaxBytes ? prf->size : kPrfMaxBytes);
  clearNativeTables();
  Load ld;
  ld.in = &in;
  ld.tooLong = prf->size > kPrfMaxBytes;
  ld.name = prfName;
  ld.printer = level == 3;
  ld.consoleMidLine = false;
  ld.line.columns = 0;
  ld.line.lineEnds = 0;
  if (!loadFile(ld)) {
    // Nothing of a rejected file stays selectable; the page is left as is.
    if (ld.printer) flushLine(ld.line);
    clearNativeTables();
    return;
  }
  if (ld.printer) {
    lineEnd(ld.line);  // even on a full page: the end stays as it is
    prFormFeed();
    prReset();
  }
}
