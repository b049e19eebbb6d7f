#include "pendrel/printer/listing.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pendrel/console/console.h"
#include "pendrel/prf/decimal.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/text_form.h"
#include "pendrel/printer/commands.h"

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

constexpr char kNotAvailable[] = "native fonts not available.\n";

// ---- What the listing makes of a file.

// The problem of a file read so, as the listing finds it in file order: a
// font's table number is looked at as soon as its pitch is read.
void judge(ListedFile* f) {
  const Description& d = f->d;
  const PrfRead& r = f->read;
  f->problem = ListProblem::kNone;
  f->problemAfterCount = false;
  switch (r.damage) {
    case PrfDamage::kEndedEarly:
      f->problem = ListProblem::kEndedEarly;
      f->problemAfterCount = r.part > PrfPart::kEntryCount;
      break;
    case PrfDamage::kTooNew: f->problem = ListProblem::kTooNew; break;
    case PrfDamage::kTooManyFonts:
      // The width table count is read before the font count is judged.
      f->problem = r.offset >= f->sizeRead ? ListProblem::kEndedEarly : ListProblem::kTooManyFonts;
      break;
    case PrfDamage::kTooManyEntries: f->problem = ListProblem::kTooManyEntries; break;
    default:
      if (d.entryCountByte == kPrfEndOfText) f->problem = ListProblem::kTooManyEntries;
      break;
  }
  // The fonts read whole, and one cut short after its pitch.
  int fonts = d.fontCount;
  if (r.damage == PrfDamage::kEndedEarly && r.item == d.fontCount && r.part > PrfPart::kPitch &&
      r.part <= PrfPart::kWidths)
    fonts++;
  for (int i = 0; i < fonts; i++) {
    int pitch = d.fonts[i].pitch;
    if (pitch <= 0 && -pitch >= d.widthTables) {
      f->problem = ListProblem::kTableNumber;
      f->problemFont = i;
      f->problemAfterCount = false;
      return;
    }
  }
}

void sayProblem(const ListedFile& f) {
  const Description& d = f.d;
  switch (f.problem) {
    case ListProblem::kNone: return;
    case ListProblem::kMissing:
      consolePrintf("Can't find the .prf file '%s' (%s).  Not using multiple native fonts.\n",
                    f.name, std::strerror(f.openError));
      return;
    case ListProblem::kEndedEarly:
      if (f.tooLong)
        consolePrintf("The .prf file '%s' is longer than any valid one, %s", f.name, kNotAvailable);
      else
        consolePrintf("The .prf file '%s' ends too early, %s", f.name, kNotAvailable);
      return;
    case ListProblem::kTooNew:
      consolePrintf("Incompatible PRF file version (%d), native fonts not available.\n", d.version);
      return;
    case ListProblem::kTooManyFonts:
      consolePrintf("The .prf file '%s' is damaged (%d fonts, at most %d), %s", f.name,
                    f.read.count, kPrfMaxFonts, kNotAvailable);
      return;
    case ListProblem::kTableNumber:
      consolePrintf("The .prf file '%s' is damaged (font %d uses width table %d of %d), %s",
                    f.name, f.problemFont, -d.fonts[f.problemFont].pitch, d.widthTables,
                    kNotAvailable);
      return;
    case ListProblem::kTooManyEntries:
      consolePrintf("The .prf file '%s' is damaged (%d colors/general attributes, at most %d), %s",
                    f.name, d.entryCountByte, kPrfMaxColorAttrs, kNotAvailable);
      return;
  }
}

// The font whose width table a font finds by its number: the last font
// numbered so, or none.
const DescFont* tableFont(const Description& d, int table) {
  for (int k = d.fontCount - 1; k >= 0; k--)
    if (d.fonts[k].pitch <= 0 && -d.fonts[k].pitch == table) return &d.fonts[k];
  return nullptr;
}

// The fonts whose width tables the summary's fonts use, by table number
// (a byte in the file), as tableFont finds them: looked up once.
struct Tables {
  const DescFont* font[256];
};

void indexTables(const Description& d, Tables* t) {
  for (const DescFont*& font : t->font) font = nullptr;
  for (int k = 0; k < d.fontCount; k++)
    if (d.fonts[k].pitch <= 0 && -d.fonts[k].pitch < 256) t->font[-d.fonts[k].pitch] = &d.fonts[k];
}

// ---- The page.

// The line being laid out: its text is held from its first column until
// the line is complete, so that a line too long for the page can be broken
// where a reader expects it.
struct Line {
  char held[kLastColumn + 1];
  bool tied[kLastColumn + 1];  // a blank that keeps its words together
  int columns;
  bool broken;  // a break has begun this line, and nothing but blanks came since
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a line may break after its column k: after a - _ . or /, which
// stays with the word before it; a . between two digits is part of a
// number.
bool breaksAfter(const Line& line, int k) {
  char c = line.held[k];
  if (c == '.') return !(isDigit(line.held[k - 1]) && isDigit(line.held[k + 1]));
  return c == '-' || c == '_' || c == '/';
}

// Adds one column. A line that passes the last column is broken: at its
// last blank in reach (not a tied one), which is dropped; else after its
// last mark in reach; else after the last column. True then, with the
// first *end columns the finished line (its blanks at the end left out)
// and the line going on at column *next, before lineCarry. Blanks that
// would begin the line after a break are dropped.
bool lineAdd(Line* line, char c, bool tied, int* end, int* next) {
  if (c == ' ' && line->broken) return false;
  line->broken = false;
  line->held[line->columns] = c;
  line->tied[line->columns] = c == ' ' && tied;
  if (++line->columns <= kLastColumn) return false;
  // Back over the columns in reach that may break: the last blank, and on
  // the way the last mark, for a line with no blank there.
  constexpr int kReach = kLastColumn - (kFirstBreakColumn - 1) + 1;
  int blank = -1, mark = -1;
  std::uint64_t may = listBreakingColumns(line->held + kFirstBreakColumn - 1, kReach);
  while (may) {
    int bit = 63 - __builtin_clzll(may);
    may &= ~(1ull << bit);
    int k = kFirstBreakColumn - 1 + bit;
    if (line->held[k] == ' ') {
      if (!line->tied[k]) {
        blank = k;
        break;
      }
    } else if (mark < 0 && k < kLastColumn && breaksAfter(*line, k)) {
      mark = k;
    }
  }
  if (blank >= 0) {
    *end = blank;
    *next = blank + 1;
  } else {
    *end = *next = mark >= 0 ? mark + 1 : kLastColumn;
  }
  while (*end > 0 && line->held[*end - 1] == ' ') (*end)--;
  return true;
}

// What follows a break, blanks at its front left out, begins the next line.
void lineCarry(Line* line, int next) {
  while (next < line->columns && line->held[next] == ' ') next++;
  line->columns -= next;
  std::memmove(line->held, line->held + next, (std::size_t)line->columns);
  std::memmove(line->tied, line->tied + next, (std::size_t)line->columns);
  line->broken = line->columns == 0;
}

// Columns of text laid out on a line: a label's, or a run of the
// commentary's.
struct Columns {
  const char* text;
  std::size_t size;
  const std::size_t* ties;  // the blanks no line is broken at
  int tieCount;
};

bool isTie(const Columns& columns, std::size_t k) {
  for (int t = 0; t < columns.tieCount; t++)
    if (columns.ties[t] == k) return true;
  return false;
}

// The columns from column k on that the line takes as lineAdd takes them,
// with no break and none after a break: those that fit before its last
// column, at once. Returns how many.
std::size_t addFitting(Line* line, const Columns& columns, std::size_t k) {
  if (line->broken) return 0;
  std::size_t fit = (std::size_t)(kLastColumn - line->columns);
  if (fit > columns.size - k) fit = columns.size - k;
  std::memcpy(line->held + line->columns, columns.text + k, fit);
  std::memset(line->tied + line->columns, 0, fit);
  for (int t = 0; t < columns.tieCount; t++)
    if (columns.ties[t] >= k && columns.ties[t] < k + fit)
      line->tied[line->columns + (columns.ties[t] - k)] = columns.text[columns.ties[t]] == ' ';
  line->columns += (int)fit;
  return fit;
}

// The columns added to the line, broken(end, next, first) at each break,
// first the place in the columns of the line's first column (when the line
// began empty). The columns that fit before the line's last are taken at
// once (addFitting), each other by lineAdd; with columnAtATime every
// column by lineAdd, the plain form, which the tests hold the other to
// (listLabelLayout). A label's name is up to 79 characters of up to four
// columns each, and most of a label fits its line (figures in
// bench/README.md).
template <typename Broken>
void layColumns(Line* line, const Columns& columns, bool columnAtATime, Broken broken) {
  for (std::size_t k = 0; k < columns.size; k++) {
    if (!columnAtATime) {
      k += addFitting(line, columns, k);
      if (k == columns.size) break;
    }
    int end, next;
    if (lineAdd(line, columns.text[k], isTie(columns, k), &end, &next))
      broken(end, next, k + 1 - (std::size_t)line->columns);
  }
}

// The page being printed.
struct Page {
  Printer* printer;
  Line line;
  int dots;          // used on the current page by line ends and moves
  bool lineStarted;  // something is printed on the current line
  unsigned char lineEnd[1 + kPrMoveBytes];  // CR and a line's move down
  std::size_t lineEndSize;
};

// A carriage return and a line's move down.
std::size_t newlineText(const Printer* p, unsigned char* out) {
  out[0] = '\r';
  return 1 + prMoveVertText(p, kLineDots, out + 1);
}

// Bytes from the file are shown in this form on paper, 0x80 to 0x9F too in
// both families: a Canon printer takes them as controls, and Roman-8 prints
// nothing there.
constexpr TextForm kPaperForm = TextForm::kShown;

// Before a stretch of lines that belong together and need that many dots:
// a new page unless they fit on this one (or the page is still empty).
void keepTogether(Page& page, int need) {
  if (page.dots == 0 || page.dots + need <= kPageDots) return;
  prFormFeed(page.printer);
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
  prWrite(page.printer, page.lineEnd, page.lineEndSize);
  page.dots += kLineDots;
}

void moveDown(Page& page, int dots) {
  prMoveVert(page.printer, dots);
  page.dots += dots;
}

void sendText(Page& page, const char* text, std::size_t n) {
  if (n == 0) return;
  startLine(page, kLineDots);
  prWrite(page.printer, (const unsigned char*)text, n);
}

void sendHeld(Page& page, int n) { sendText(page, page.line.held, (std::size_t)n); }

void flushLine(Page& page) {
  sendHeld(page, page.line.columns);
  page.line.columns = 0;
  page.line.broken = false;
}

// An empty line that would pass the end of the page is left out: it would
// fall off the bottom (and with moves by rows eject a page).
void newline(Page& page) {
  flushLine(page);
  if (!page.lineStarted && page.dots + kLineDots > kPageDots) return;
  lineEnd(page);
}

// One column of text; a tied blank is one no line is broken at.
void printColumn(Page& page, char c, bool tied = false) {
  int end, next;
  if (!lineAdd(&page.line, c, tied, &end, &next)) return;
  sendHeld(page, end);
  lineEnd(page);
  lineCarry(&page.line, next);
}

// Columns of the listing's own, or bytes that stand for themselves.
void printRun(Page& page, const char* text, std::size_t n) {
  layColumns(&page.line, Columns{text, n, nullptr, 0}, false, [&](int end, int next, std::size_t) {
    sendHeld(page, end);
    lineEnd(page);
    lineCarry(&page.line, next);
  });
}

// A byte from the file: shown in its text form, never obeyed.
void showByte(Page& page, unsigned char c) {
  char form[kTextFormMax];
  int n = textFormOfByte(form, c, kPaperForm);
  for (int k = 0; k < n; k++) printColumn(page, form[k]);
}

// The commentary keeps its own lines (CR LF, LF or CR alone ends one) and
// its tabs, to the next multiple of 8 columns of the printed line.
void showCommentary(Page& page, const DescText& text) {
  for (std::size_t i = 0; i < text.length; i++) {
    unsigned char c = text.bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.length && text.bytes[i + 1] == '\n') i++;
      newline(page);
    } else if (c == '\t') {
      for (int n = 8 - page.line.columns % 8; n > 0; n--) printColumn(page, ' ');
    } else if (textFormEscapes(c, kPaperForm)) {
      showByte(page, c);
    } else {
      std::size_t run = i + 1;
      while (run < text.length && !textFormEscapes(text.bytes[run], kPaperForm)) run++;
      printRun(page, (const char*)text.bytes + i, run - i);
      i = run - 1;
    }
  }
}

// The listing's own text.
void show(Page& page, const char* text) { printRun(page, text, std::strlen(text)); }

// Where an entry's sample goes: after a number field that many columns
// wide, a move that many dots down before its line and another after it.
struct SampleRoom {
  int field;
  int above, below;
};

// The sample takes a line of its own when the label's last line reaches
// into its field, or when a tall sample would part a label of several
// lines with its room above.
bool sampleOwnLine(int lines, int columns, const SampleRoom& room) {
  return columns >= room.field - 2 || (lines > 1 && room.above > 0);
}

// A font's sample is as wide as its ten characters: a fixed pitch each, or
// the widths of its table.
int sampleWidth(const Tables& tables, const DescFont& font) {
  int chars = (int)std::strlen(kSample);
  if (font.pitch >= 1) return chars * font.pitch;
  const DescFont* table = -font.pitch < 256 ? tables.font[-font.pitch] : nullptr;
  int width = 0;
  for (int k = 0; table && k < chars; k++) width += descWidth(*table, (unsigned char)kSample[k]);
  return width;
}

// A sample taller than a line gets the extra room above its line, and half
// of it again below, where its descenders reach.
SampleRoom fontRoom(const Description& d, const Tables& tables, int i) {
  const DescFont& font = d.fonts[i];
  int width = sampleWidth(tables, font);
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

SampleRoom entryRoom(const Description&, const Tables&, int) {
  return SampleRoom{kNumberField, 0, 0};
}

// An entry's label as it is printed: the listing's text, and the bytes of
// its name in their text form. It is made once, to be measured and
// printed.
struct Label {
  char* text;  // room for labelBytes of the file's longest name
  std::size_t size;
  // The blanks of "12 points" and "10.0 cpi", which no line is broken at.
  std::size_t ties[2];
  int tieCount;
  // The lines it is broken into before its last, as places in text: a
  // line laid out from empty is always a stretch of the label, and each
  // break takes more than kFirstBreakColumn columns of it.
  struct Place {
    std::size_t at;
    int length;
  } * lines;  // room for lineCount of its text's room
  int breaks;
};

// The room of a label: its own text, and a name of that many bytes in
// four characters each.
constexpr std::size_t labelBytes(std::size_t name) { return 64 + kTextFormMax * name; }
constexpr std::size_t lineCount(std::size_t bytes) { return bytes / kFirstBreakColumn + 1; }

// The labels' room: on the stack for names of the length a text allows; a
// file's longer names get it from the heap (heap set, freed by the
// caller). False when there is none.
struct LabelRoom {
  char text[labelBytes(kNameBytes - 1)];
  Label::Place lines[lineCount(sizeof text)];
  void* heap;
};

bool labelRoom(Label* label, LabelRoom* room, const Description& d) {
  std::size_t longest = 0;
  for (int i = 0; i < d.fontCount; i++)
    if (d.fonts[i].name.length > longest) longest = d.fonts[i].name.length;
  for (int j = 0; j < d.entryCount; j++)
    if (d.entries[j].name.length > longest) longest = d.entries[j].name.length;
  room->heap = nullptr;
  label->text = room->text;
  label->lines = room->lines;
  std::size_t bytes = labelBytes(longest);
  if (bytes <= sizeof room->text) return true;
  room->heap = std::malloc(lineCount(bytes) * sizeof(Label::Place) + bytes);
  if (!room->heap) return false;
  label->lines = (Label::Place*)room->heap;
  label->text = (char*)(label->lines + lineCount(bytes));
  return true;
}

void addString(Label& label, const char* text) {
  std::size_t length = std::strlen(text);
  std::memcpy(label.text + label.size, text, length);
  label.size += length;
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

void addChar(Label& label, char c) { label.text[label.size++] = c; }

// A number as "%d" writes it.
void addDecimal(Label& label, int value) {
  label.size = (std::size_t)(putDecimalText(label.text + label.size, value) - label.text);
}

// A blank that keeps the words on either side on one line.
void addTie(Label& label) {
  label.ties[label.tieCount++] = label.size;
  addString(label, " ");
}

void addName(Label& label, const DescText& name) {
  std::size_t room = kTextFormMax * name.length + 1;
  label.size += textFormOf(label.text + label.size, room, name.bytes, name.length, kPaperForm);
}

void fontLabel(Label& label, const Description& d, int i) {
  const DescFont& font = d.fonts[i];
  if (i <= 9) {
    addString(label, "\\fn\\f");
    addChar(label, (char)('0' + i));
  } else {
    addString(label, "\\fn\\fx");
    addDecimal(label, i);  // two digits at least, as %02d
  }
  addString(label, " is: ");
  addName(label, font.name);
  addString(label, ", ");
  addDecimal(label, font.height * 72 / 300);
  addTie(label);
  addString(label, "points, ");
  addString(label, font.style == 0 ? "" : font.style == 1 ? "italic, " : "bold, ");
  if (font.pitch >= 1) {
    addText(label, "%4.1f", 300.0 / font.pitch);
    addTie(label);
    addString(label, "cpi");
  } else {
    addString(label, "proportional");
  }
}

void entryLabel(Label& label, const Description& d, int j) {
  addString(label, "\\e");
  addChar(label, (char)(j < 10 ? '0' + j : 'a' + (j - 10)));
  addString(label, " is: ");
  addName(label, d.entries[j].name);
}

// At the start of the sample's line, its number right-aligned in its
// field, a colon and a blank.
void printNumberField(Printer* p, int field, const char* number, std::size_t length) {
  unsigned char text[1 + kNumberField + 16];
  std::size_t pad = (std::size_t)field > length ? (std::size_t)field - length : 0;
  text[0] = '\r';
  std::memset(text + 1, ' ', pad);
  std::memcpy(text + 1 + pad, number, length);
  std::memcpy(text + 1 + pad + length, ": ", 2);
  prWrite(p, text, 1 + pad + length + 2);
}

// A font or a colour/attribute entry: how its label reads, where its
// sample goes.
struct Entry {
  void (*label)(Label&, const Description&, int);
  SampleRoom (*room)(const Description&, const Tables&, int);
};

constexpr Entry kFont = {fontLabel, fontRoom};
constexpr Entry kColorAttr = {entryLabel, entryRoom};

void makeLabel(Label* label, const Entry& kind, const Description& d, int i) {
  label->size = 0;
  label->tieCount = 0;
  kind.label(*label, d, i);
}

Columns columnsOf(const Label& label) {
  return Columns{label.text, label.size, label.ties, label.tieCount};
}

// The lines a label takes, counted as it breaks on an empty line; *columns
// gets those of its last line.
int labelLines(const Label& label, int* columns) {
  Line line;
  line.columns = 0;
  line.broken = false;
  int lines = 1;
  layColumns(&line, columnsOf(label), false, [&](int, int next, std::size_t) {
    lines++;
    lineCarry(&line, next);
  });
  *columns = line.columns;
  return lines;
}

// The dots from the first line of a label to the line end after its
// sample, moves included; *ownLine tells whether the sample has a line of
// its own.
int entryNeed(int lines, int columns, const SampleRoom& room, bool* ownLine) {
  *ownLine = sampleOwnLine(lines, columns, room);
  if (*ownLine) lines++;
  return lines * kLineDots + room.above + room.below;
}

// A label and its sample are printed on one page. The caller sends the
// sample's number field and the sample between the two calls. The label
// is laid out once, on the page's line (empty after what came before),
// its broken lines kept until the whole entry's need is known.
SampleRoom startEntry(Page& page, Label* label, const Entry& kind, const Description& d,
                      const Tables& tables, int i) {
  makeLabel(label, kind, d, i);
  SampleRoom room = kind.room(d, tables, i);
  label->breaks = 0;
  layColumns(&page.line, columnsOf(*label), false, [&](int end, int next, std::size_t first) {
    label->lines[label->breaks].at = first;
    label->lines[label->breaks++].length = end;
    lineCarry(&page.line, next);
  });
  bool ownLine;
  keepTogether(page, entryNeed(label->breaks + 1, page.line.columns, room, &ownLine));
  for (int b = 0; b < label->breaks; b++) {
    sendText(page, label->text + label->lines[b].at, (std::size_t)label->lines[b].length);
    lineEnd(page);
  }
  if (ownLine) {
    flushLine(page);
    lineEnd(page);
  }
  startLine(page, kLineDots + room.above + room.below);
  moveDown(page, room.above);
  flushLine(page);
  return room;
}

void endEntry(Page& page, const SampleRoom& room) {
  newline(page);
  moveDown(page, room.below);
}

// A heading and the empty line after it never end a page: they go with
// the first entry after them.
void heading(Page& page, Label* label, const char* text, const Entry& kind, const Description& d,
             const Tables& tables, int entries) {
  int first = 0;
  if (entries > 0) {
    makeLabel(label, kind, d, 0);
    int columns;
    int lines = labelLines(*label, &columns);
    bool ownLine;
    first = entryNeed(lines, columns, kind.room(d, tables, 0), &ownLine);
  }
  keepTogether(page, 2 * kLineDots + first);
  show(page, text);
  newline(page);
  newline(page);
}

void printSummary(Printer* p, const ListedFile& f) {
  const Description& d = f.d;
  Label label;
  LabelRoom room;
  if (!labelRoom(&label, &room, d)) {
    prNoRoom(p);
    return;
  }
  Page page = {};
  page.printer = p;
  page.lineEndSize = newlineText(p, page.lineEnd);
  Tables tables;
  indexTables(d, &tables);
  prInit(p);
  prSelectFont(p, &d, -1);
  show(page, ".prf file: ");
  for (const char* c = f.name; *c; c++) showByte(page, (unsigned char)*c);
  show(page, "  (");
  showCommentary(page, d.commentary);
  show(page, ")");
  newline(page);
  newline(page);

  int fonts = d.fontCount;
  heading(page, &label, "The native font numbers for this .prf file are as follows", kFont, d,
          tables, fonts);
  for (int i = 0; i < fonts; i++) {
    SampleRoom room = startEntry(page, &label, kFont, d, tables, i);
    char number[12];
    printNumberField(p, room.field, number, (std::size_t)(putDecimalText(number, i) - number));
    prSelectFont(p, &d, i);
    prWrite(p, (const unsigned char*)kSample, sizeof kSample - 1);
    prSelectFont(p, &d, 0);
    prSelectFont(p, &d, -1);
    endEntry(page, room);
  }
  newline(page);

  if (d.hasEntries) {
    int count = d.entryCount;
    if (count != 0)
      heading(page, &label, "The Color/Attribute numbers for this .prf file are as follows",
              kColorAttr, d, tables, count);
    else
      newline(page);
    for (int j = 0; j < count; j++) {
      SampleRoom room = startEntry(page, &label, kColorAttr, d, tables, j);
      char letter = (char)(j < 10 ? '0' + j : 'a' + (j - 10));
      printNumberField(p, room.field, &letter, 1);
      prSelectAttr(p, &d, j);
      prWrite(p, (const unsigned char*)kSample, sizeof kSample - 1);
      prSelectAttr(p, &d, 0);
      prSelectFont(p, &d, -1);  // no size or face of an entry reaches the labels
      endEntry(page, room);
    }
  }
  lineEnd(page);  // even on a full page: the end stays as it is
  prFormFeed(p);
  prReset(p);
  std::free(room.heap);
}
}  // namespace

void listRead(ListedFile* f, const unsigned char* bytes, std::size_t size, const char* name) {
  f->name = name;
  f->size = size;
  f->tooLong = size > kPrfMaxBytes;
  f->sizeRead = f->tooLong ? kPrfMaxBytes : size;
  f->openError = 0;
  readPrf(bytes, f->sizeRead, &f->d, &f->read);
  judge(f);
}

void listNotOpened(ListedFile* f, const char* name, int error) {
  f->name = name;
  f->size = f->sizeRead = 0;
  f->tooLong = false;
  f->openError = error;
  descriptionClear(&f->d);
  f->read = PrfRead{};
  f->problem = ListProblem::kMissing;
  f->problemAfterCount = false;
}

const Description* listFonts(const ListedFile& f) {
  return f.problem == ListProblem::kNone ? &f.d : nullptr;
}

int listWidth(const Description& d, int table, int i) {
  const DescFont* font = tableFont(d, table);
  return font ? descWidth(*font, i) : 0;
}

bool listShowCommentary(const ListedFile& f, bool quiet) {
  const Description& d = f.d;
  if (quiet || f.problem == ListProblem::kMissing) {
    sayProblem(f);
    return f.problem == ListProblem::kNone;
  }
  consoleShowBytes(d.commentary.bytes, d.commentary.length, true);
  consolePutc('\n');
  if (f.problem != ListProblem::kNone && !f.problemAfterCount) {
    sayProblem(f);
    return false;
  }
  if (d.hasEntries) consolePutc('\n');
  sayProblem(f);
  return f.problem == ListProblem::kNone;
}

bool listPrintSummary(Printer* p, const ListedFile& f) {
  if (f.problem != ListProblem::kNone) {
    sayProblem(f);
    return false;
  }
  printSummary(p, f);
  return true;
}

bool listFontSummary(Printer* p, const ListedFile& f, bool quiet) {
  // A summary takes about as many bytes as its file.
  if (f.problem != ListProblem::kMissing && !prExpectJob(p, f.size)) return false;
  bool whole = listShowCommentary(f, quiet);
  prReset(p);  // whatever state a job before left the printer in
  prSelectFont(p, listFonts(f), 0);
  if (!prJobWhole(p)) return false;
  return listPrintSummary(p, f) && whole && prJobWhole(p);
}

namespace {
// The bytes a line may break at or after, as bits from the blank on: a
// blank, - . / and _.
constexpr std::uint64_t kBreakingBytes =
    1 | 1ull << ('-' - ' ') | 1ull << ('.' - ' ') | 1ull << ('/' - ' ') | 1ull << ('_' - ' ');
}  // namespace

std::uint64_t listBreakingColumnsPlain(const char* text, int n) {
  std::uint64_t bits = 0;
  for (int i = 0; i < n; i++) {
    unsigned c = (unsigned char)text[i] - ' ';
    if (c < 64 && (kBreakingBytes >> c & 1)) bits |= 1ull << i;
  }
  return bits;
}

std::uint64_t listBreakingColumns(const char* text, int n) {
#if defined(__SSE2__)
  if (n >= 16) {
    std::uint64_t bits = 0;
    for (int at = 0; at < n; at += 16) {
      int from = at + 16 <= n ? at : n - 16;  // the last block ends with the text
      __m128i v = _mm_loadu_si128((const __m128i*)(text + from));
      __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
      __m128i low = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')),
                                 _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
      __m128i high = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
      __m128i hit = _mm_or_si128(blank, _mm_or_si128(low, high));
      bits |= (std::uint64_t)(unsigned)_mm_movemask_epi8(hit) << from;
    }
    return bits;
  }
#endif
  return listBreakingColumnsPlain(text, n);
}

std::string listLabelLayout(const std::string& text, const std::size_t* ties, int tieCount,
                            bool columnAtATime) {
  Columns label{text.data(), text.size(), ties, tieCount < 2 ? tieCount : 2};
  Line line;
  line.columns = 0;
  line.broken = false;
  std::string lines;
  // The run-at-a-time form prints its lines from their places in the label.
  layColumns(&line, label, columnAtATime, [&](int end, int next, std::size_t first) {
    lines.append(columnAtATime ? line.held : label.text + first, (std::size_t)end);
    lines += '\n';
    lineCarry(&line, next);
  });
  return lines.append(line.held, (std::size_t)line.columns);
}
