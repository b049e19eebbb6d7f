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
#include "pendrel/printer/text_form.h"
#include "runtime/bytes.h"
#include "runtime/exit.h"

namespace {
constexpr int kLineDots = 50;  // one printed line, 1/6 inch

// The printed page: 80 columns of the default font (30 dots each) fit
// across it, 63 lines down. A line of text keeps to 78 columns; a break at
// a blank further left than column 41 would leave too short a line. The
// page is full at 60 lines' worth of dots.
constexpr int kLastColumn = 78;
constexpr int kFirstBreakColumn = 41;
constexpr int kColumnDots = 30;
constexpr int kRightEdge = kLastColumn * kColumnDots;
constexpr int kPageDots = 60 * kLineDots;

// A sample follows its number, right-aligned in a field of 56 columns, a
// colon and a blank, unless the sample is too wide to end inside the right
// edge from there: the field then narrows, to 3 at the least.
constexpr int kNumberField = 56;
constexpr int kNarrowestField = 3;
constexpr char kSample[] = "Quillotype";

// Bytes of the file shown on the page: a name or the commentary.
struct Text {
  const unsigned char* bytes;
  std::size_t length;
};

// What the summary shows that the native tables do not keep.
struct Shown {
  Text commentary;
  bool colorSection;  // the version has one, even when it is empty
  Text fontNames[kNativeMaxFonts];
  int styles[kNativeMaxFonts];
  Text entryNames[kNativeMaxColorAttrs];
};

// One load: the input, the console echo of level 1, how to report damage.
struct Load {
  Source* in;
  bool tooLong;  // the file goes on past the largest valid one
  const char* name;
  bool console;         // level 1
  bool consoleMidLine;  // level 1 is echoing the commentary
  Shown* shown;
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

void consoleNewline(Load& ld) {
  if (ld.console) listNewline(false);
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

// A terminated text, kept where it lies in the input.
bool readText(Load& ld, Text* text) {
  Source* in = ld.in;
  bool terminated;
  std::size_t n = prfTextLength(in, &terminated);
  *text = Text{in->data + in->pos, n};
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
  if (!readText(ld, &ld.shown->fontNames[i])) return false;

  int height = prfReadByte(ld.in);
  if (height < 0) return endedEarly(ld);
  font.height = (std::uint16_t)height;

  int style = prfReadByte(ld.in);
  if (style < 0) return endedEarly(ld);
  ld.shown->styles[i] = style;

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

  int modeFlag = prfReadByte(ld.in);
  if (modeFlag < 0) return endedEarly(ld);
  font.modeFlag = (std::uint8_t)modeFlag;
  if (!readCounted(ld, &font.selectString, "Native Font String")) return false;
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
  if (!readText(ld, &ld.shown->entryNames[j])) return false;
  int number = prfReadByte(ld.in);
  if (number < 0) return endedEarly(ld);
  entry.number = (std::uint8_t)number;
  if (!readCounted(ld, &entry.attrString, "Color/General Attributes String")) return false;
  return skipCounted(ld);
}

// The whole file into the tables and *ld.shown; false when it was
// rejected (the message has been shown).
bool readFile(Load& ld) {
  Shown& shown = *ld.shown;
  ld.consoleMidLine = ld.console;
  shown.commentary = Text{ld.in->data, 0};
  for (;;) {
    int c = prfReadByte(ld.in);
    if (c < 0) return endedEarly(ld);
    if (c == 0) break;
    if (ld.console) consolePutc(c);
    shown.commentary.length++;
  }
  ld.consoleMidLine = false;
  consoleNewline(ld);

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

  shown.colorSection = prfHasColorAttrs(version);
  if (!shown.colorSection) return true;
  int count = prfReadByte(ld.in);  // the section may be missing
  if (count < 0) count = 0;
  if (count > kNativeMaxColorAttrs) {
    consolePrintf("The .prf file '%s' is damaged (%d colors/general attributes, at most %d), %s",
                  ld.name, count, kNativeMaxColorAttrs, kNotAvailable);
    return false;
  }
  nativeColorAttrTable.colorAttrCount = (std::int16_t)count;
  consoleNewline(ld);
  for (int j = 0; j < count; j++)
    if (!readColorAttr(ld, j)) return false;
  return true;
}

// The page being printed. The text of the current line is held from its
// first column until the line is complete, so that a line too long for the
// page can be broken at a blank. A trial layout sends nothing and only
// counts its line ends, to learn how many lines a text will take.
struct Page {
  char held[kLastColumn + 1];
  int columns;
  int dots;          // used on the current page by line ends and moves
  bool lineStarted;  // something is printed on the current line
  bool canon;        // 0x80 to 0x9F are controls too
  bool trial;
  int trialLineEnds;
};

// Before a stretch of lines that belong together and need that many dots:
// a new page unless they fit on this one (or the page is still empty).
void keepTogether(Page& page, int need) {
  if (page.trial || page.dots == 0 || page.dots + need <= kPageDots) return;
  prFormFeed();
  page.dots = 0;
}

// Before the first byte of a line that needs that many dots.
void startLine(Page& page, int need) {
  if (page.lineStarted) return;
  keepTogether(page, need);
  page.lineStarted = true;
}

void lineEnd(Page& page) {
  page.lineStarted = false;
  if (page.trial) {
    page.trialLineEnds++;
    return;
  }
  listNewline(true);
  page.dots += kLineDots;
}

void moveDown(Page& page, int dots) {
  prMoveVert(dots);
  page.dots += dots;
}

void sendHeld(Page& page, int n) {
  if (n == 0) return;
  startLine(page, kLineDots);
  if (!page.trial) prWrite((const unsigned char*)page.held, (std::size_t)n);
}

void flushLine(Page& page) {
  sendHeld(page, page.columns);
  page.columns = 0;
}

// An empty line that would pass the end of the page is left out: it would
// fall off the bottom (and with moves by rows eject a page).
void newline(Page& page) {
  flushLine(page);
  if (!page.lineStarted && page.dots + kLineDots > kPageDots) return;
  lineEnd(page);
}

// One column of text. A line that would pass the last column is broken at
// its last blank in reach (which is dropped), else after the last column.
void printColumn(Page& page, char c) {
  page.held[page.columns++] = c;
  if (page.columns <= kLastColumn) return;
  int cut = kLastColumn, skip = 0;
  for (int k = kLastColumn; k >= kFirstBreakColumn - 1; k--) {
    if (page.held[k] == ' ') {
      cut = k;
      skip = 1;
      break;
    }
  }
  sendHeld(page, cut);
  lineEnd(page);
  page.columns -= cut + skip;
  std::memmove(page.held, page.held + cut + skip, (std::size_t)page.columns);
}

// A byte from the file: shown in its text form, never obeyed.
void showByte(Page& page, unsigned char c) {
  char form[kTextFormMax];
  int n = textFormOfByte(form, c, page.canon);
  for (int k = 0; k < n; k++) printColumn(page, form[k]);
}

// The commentary keeps its own lines (CR LF, LF or CR alone ends one) and
// its tabs, to the next multiple of 8 columns of the printed line.
void showCommentary(Page& page, Text text) {
  for (std::size_t i = 0; i < text.length; i++) {
    unsigned char c = text.bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.length && text.bytes[i + 1] == '\n') i++;
      newline(page);
    } else if (c == '\t') {
      for (int n = 8 - page.columns % 8; n > 0; n--) printColumn(page, ' ');
    } else {
      showByte(page, c);
    }
  }
}

// The listing's own text, formatted.
void show(Page& page, const char* format, ...) __attribute__((format(printf, 2, 3)));
void show(Page& page, const char* format, ...) {
  char text[80];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  for (const char* p = text; *p; p++) printColumn(page, *p);
}

// Where an entry's sample goes: after a number field that many columns
// wide, a move that many dots down before its line and another after it.
struct SampleRoom {
  int field;
  int above, below;
};

// The sample takes a line of its own when the label's last line reaches
// into its field.
bool sampleOwnLine(const Page& page, const SampleRoom& room) {
  return page.columns >= room.field - 2;
}

// A font's sample is as wide as its ten characters: a fixed pitch each, or
// the widths of its table.
int sampleWidth(const NativeFont& font) {
  int chars = (int)std::strlen(kSample);
  if (font.pitch >= 1) return chars * font.pitch;
  int width = 0;
  for (int k = 0; k < chars; k++)
    width += nativeWidthTables.tables[-font.pitch][(unsigned char)kSample[k]];
  return width;
}

// A sample taller than a line gets the extra room above its line, and half
// of it again below, where its descenders reach.
SampleRoom fontRoom(int i) {
  const NativeFont& font = nativeFontTable.entries[i];
  int width = sampleWidth(font);
  SampleRoom room;
  room.field = kNumberField;
  if ((kNumberField + 2) * kColumnDots + width > kRightEdge) {
    room.field = (kRightEdge - width) / kColumnDots - 2;
    if (room.field < kNarrowestField) room.field = kNarrowestField;
  }
  room.above = font.height > kLineDots ? font.height - kLineDots : 0;
  room.below = room.above / 2;
  return room;
}

SampleRoom entryRoom(int) { return SampleRoom{kNumberField, 0, 0}; }

// An entry's label as it is printed: the listing's text, and the bytes of
// its name in their text form. It is made once, for the trial layout that
// measures it and for the page.
struct Label {
  Bytes text;
};

// Room for n more bytes of the label.
char* labelRoom(Label& label, std::size_t n) {
  if (!bytesReserve(&label.text, n)) {
    consolePrintf("Listing: No more room in memory\n");
    programExit(1);
  }
  return (char*)label.text.data + label.text.size;
}

void addString(Label& label, const char* text) {
  std::size_t length = std::strlen(text);
  std::memcpy(labelRoom(label, length), text, length);
  label.text.size += length;
}

void addText(Label& label, const char* format, ...) __attribute__((format(printf, 2, 3)));
void addText(Label& label, const char* format, ...) {
  char text[80];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n > 0) addString(label, text);
}

void addName(Label& label, Text name, bool canon) {
  std::size_t room = kTextFormMax * name.length + 1;
  label.text.size += textFormOf(labelRoom(label, room), room, name.bytes, name.length, canon);
}

void fontLabel(Label& label, const Shown& shown, int i, bool canon) {
  const NativeFont& font = nativeFontTable.entries[i];
  if (i <= 9)
    addText(label, "\\fn\\f%c is: ", '0' + i);
  else
    addText(label, "\\fn\\fx%02d is: ", i);
  addName(label, shown.fontNames[i], canon);
  addText(label, ", %d points, ", font.height * 72 / 300);
  int style = shown.styles[i];
  addString(label, style == 0 ? "" : style == 1 ? "italic, " : "bold, ");
  if (font.pitch >= 1)
    addText(label, "%4.1f cpi", 300.0 / font.pitch);
  else
    addString(label, "proportional");
}

void entryLabel(Label& label, const Shown& shown, int j, bool canon) {
  addText(label, "\\e%c is: ", j < 10 ? '0' + j : 'a' + (j - 10));
  addName(label, shown.entryNames[j], canon);
}

// A font or a colour/attribute entry: how its label reads, where its
// sample goes.
struct Entry {
  void (*label)(Label&, const Shown&, int, bool);
  SampleRoom (*room)(int);
};

constexpr Entry kFont = {fontLabel, fontRoom};
constexpr Entry kColorAttr = {entryLabel, entryRoom};

// The label is the caller's to free.
Label labelOf(const Entry& kind, const Shown& shown, int i, bool canon) {
  Label label;
  kind.label(label, shown, i, canon);
  return label;
}

void printLabel(Page& page, const Label& label) {
  for (std::size_t k = 0; k < label.text.size; k++) printColumn(page, (char)label.text.data[k]);
}

// The dots from the first line of a label to the line end after its
// sample, moves included, as a trial layout finds them.
int entryNeed(const Page& page, const Label& label, const SampleRoom& room) {
  Page trial = {};
  trial.canon = page.canon;
  trial.trial = true;
  printLabel(trial, label);
  int lines = trial.trialLineEnds + 1 + (sampleOwnLine(trial, room) ? 1 : 0);
  return lines * kLineDots + room.above + room.below;
}

// A label and its sample are printed on one page. The caller sends the
// sample between the two calls.
SampleRoom startEntry(Page& page, const Entry& kind, const Shown& shown, int i) {
  Label label = labelOf(kind, shown, i, page.canon);
  SampleRoom room = kind.room(i);
  keepTogether(page, entryNeed(page, label, room));
  printLabel(page, label);
  bytesFree(&label.text);
  if (sampleOwnLine(page, room)) {
    flushLine(page);
    lineEnd(page);
  }
  startLine(page, kLineDots + room.above + room.below);
  moveDown(page, room.above);
  flushLine(page);
  prPuts("\r");
  return room;
}

void endEntry(Page& page, const SampleRoom& room) {
  newline(page);
  moveDown(page, room.below);
}

// A heading and the empty line after it never end a page: they go with
// the first entry after them.
void heading(Page& page, const char* text, const Entry& kind, const Shown& shown, int entries) {
  int first = 0;
  if (entries > 0) {
    Label label = labelOf(kind, shown, 0, page.canon);
    first = entryNeed(page, label, kind.room(0));
    bytesFree(&label.text);
  }
  keepTogether(page, 2 * kLineDots + first);
  show(page, "%s", text);
  newline(page);
  newline(page);
}

void printSummary(const Shown& shown, const char* prfName) {
  Page page = {};
  page.canon = canonFontAndMoves();
  prInit();
  prSelectFont(-1);
  show(page, ".prf file: ");
  for (const char* p = prfName; *p; p++) showByte(page, (unsigned char)*p);
  show(page, "  (");
  showCommentary(page, shown.commentary);
  show(page, ")");
  newline(page);
  newline(page);

  int fonts = nativeFontTable.fontCount;
  heading(page, "The native font numbers for this .prf file are as follows", kFont, shown, fonts);
  for (int i = 0; i < fonts; i++) {
    SampleRoom room = startEntry(page, kFont, shown, i);
    prPrintf("%*d: ", room.field, i);
    prSelectFont(i);
    prPuts(kSample);
    prSelectFont(0);
    prSelectFont(-1);
    endEntry(page, room);
  }
  newline(page);

  if (shown.colorSection) {
    int count = nativeColorAttrTable.colorAttrCount;
    if (count != 0)
      heading(page, "The Color/Attribute numbers for this .prf file are as follows", kColorAttr,
              shown, count);
    else
      newline(page);
    for (int j = 0; j < count; j++) {
      SampleRoom room = startEntry(page, kColorAttr, shown, j);
      prPrintf("%*c: ", room.field, j < 10 ? '0' + j : 'a' + (j - 10));
      prSelectAttr(j);
      prPuts(kSample);
      prSelectAttr(0);
      endEntry(page, room);
    }
  }
  lineEnd(page);  // even on a full page: the end stays as it is
  prFormFeed();
  prReset();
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

bool loadNativeFonts(const Source* prf, const char* prfName, int level) {
  if (!prf) {
    consolePrintf("Can't find the .prf file '%s'.  Not using multiple native fonts.\n", prfName);
    nativeFontTable.fontCount = 0;
    return false;
  }
  Source in = sourceOver(prf->data, prf->size < kPrfMaxBytes ? prf->size : kPrfMaxBytes);
  clearNativeTables();
  Shown shown;
  Load ld;
  ld.in = &in;
  ld.tooLong = prf->size > kPrfMaxBytes;
  ld.name = prfName;
  ld.console = level == 1;
  ld.consoleMidLine = false;
  ld.shown = &shown;
  if (!readFile(ld)) {
    clearNativeTables();  // nothing of a rejected file stays selectable
    return false;
  }
  if (level == 3) printSummary(shown, prfName);
  return true;
}

bool listFontSummary(const Source* prf, const char* prfName) {
  // A summary takes about as many bytes as its file.
  if (prf) prExpectJob(prf->size);
  bool whole = loadNativeFonts(prf, prfName, 1);
  prReset();  // whatever state a job before left the printer in
  prSelectFont(0);
  return loadNativeFonts(prf, prfName, 3) && whole;
}
