/*
 * Plays a printer job, in HP PCL or Canon's ECMA-48 commands, on a model of the printer and
 * gathers the glyphs and boxes of each page. readJob resets a Printer and has walkPrinterString
 * call visit for each step; text and commands then change that one shared Printer, and printing
 * appends marks to its open page. Places are kept on the logical page in centipoints and turned to
 * paper coordinates when a mark is added. Commanded moves go through setCapX and setCapY, which
 * also cut the underline and, for rows, eject pages. A failed append sets failed, after which
 * later steps do nothing.
 */
#include "pendrel/fonts/page.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "pendrel/fonts/typefaces.h"

namespace {
constexpr int kDot = kCentipointsPerDot;
constexpr int kHalfInch = kCentipointsPerInch / 2;
constexpr int kHmiUnset = -1;  // the font's own, worked out when next needed
constexpr int kDefaultVmi = 50 * kDot;
constexpr int kUnderlineDepth = 5 * kDot;    // below the baseline
constexpr int kDoubleUnderlineGap = 4 * kDot;
constexpr int kUnderlineThickness = 3 * kDot;
constexpr int kTickLength = 10 * kDot;
constexpr int kTickThickness = 1 * kDot;

// The paper, and the logical page's offset from its left edge (portrait)
// or top edge (landscape), as a PCL 5 printer sets it up.
struct PaperSize {
  int width, height;
  int offsetPortrait, offsetLandscape;
};

constexpr PaperSize kLetter = {2550 * kDot, 3300 * kDot, 75 * kDot, 60 * kDot};
constexpr PaperSize kLegal = {2550 * kDot, 4200 * kDot, 75 * kDot, 60 * kDot};
constexpr PaperSize kA4 = {2480 * kDot, 3507 * kDot, 71 * kDot, 59 * kDot};

const PaperSize& paperSize(Paper paper) { return paper == Paper::kA4 ? kA4 : kLetter; }

struct Underline {
  bool enabled;
  bool floating;
  bool twice;  // Canon's double underline
  int startX, startY;
  int depth;
};

// The current page's marks, moved into the job when the page ends.
struct OpenPage {
  Bytes glyphs;
  Bytes boxes;
  // Set once a glyph or box is stored. A page without it is dropped at a reset or at the job's
  // end, though a form feed still ends it.
  bool marked;
};

struct Printer {
  const PageSetUp* setUp;
  const unsigned char* job;
  JobPages* out;
  bool failed;

  // The paper and the logical page on it.
  PaperSize paper;
  int orientation;
  int pageWidth, pageHeight;  // the logical page
  OpenPage page;

  // The cursor on the logical page, the text area and the motion indexes.
  int capX, capY;
  int left, right, top, length;
  // hmi may hold kHmiUnset, so it is read through hmi(p).
  int vmi, hmi;
  bool cursorMoved;
  int lastWidth;
  bool lastWasBackspace;
  Underline underline;

  FontChoice font;
  int fontIndex;  // in out->fonts, or -1 until the font prints

  // Canon: positions in the size unit (PUM set) or in characters and
  // lines (of the VMI); the unit of SSU.
  bool unitPositions;
  int unitCp;

  // --show-widths: a sample's table, and where its ticks start.
  const std::int16_t* sampleWidths;
  int sampleStart;  // where its first character went, or -1
  int sampleTicks;  // the widths added so far, in dots
};

bool canon(const Printer& p) { return p.setUp->family == PrinterFamily::kCanon; }

void skip(Printer& p, SkipKind kind) { p.out->skipped[kind]++; }

// Copies the bytes of item, so T has to be trivially copyable; the copy of a JobPage takes over
// its buffers. On failure nothing is added and failed stays set for the rest of the job.
template <typename T>
bool append(Printer& p, Bytes* to, const T& item) {
  if (!bytesReserve(to, sizeof item)) {
    p.failed = true;
    return false;
  }
  std::memcpy(to->data + to->size, &item, sizeof item);
  to->size += sizeof item;
  return true;
}

// --- The logical page on the paper --------------------------------------

int offset(const Printer& p) {
  return (p.orientation & 1) ? p.paper.offsetLandscape : p.paper.offsetPortrait;
}

// Adds the offset along x, then turns the page counter-clockwise by orientation quarter turns. On
// landscape letter (1), x 0 and y 100 dots become paper x 100 and y 3300 - 60 = 3240, with x
// running up the sheet.
void toPaper(const Printer& p, int x, int y, int* px, int* py) {
  int w = p.paper.width, h = p.paper.height;
  x += offset(p);
  switch (p.orientation) {
    case 0: *px = x; *py = y; break;
    case 1: *px = y; *py = h - x; break;
    case 2: *px = w - x; *py = h - y; break;
    default: *px = w - y; *py = x; break;
  }
}

// A rectangle of the logical page, x0 <= x1 and y0 <= y1, as marked on
// the paper.
void addBox(Printer& p, int x0, int y0, int x1, int y1, bool tick) {
  // A turn can change which corner is the upper left, so the box takes the lesser of each
  // coordinate and a positive size.
  int ax, ay, bx, by;
  toPaper(p, x0, y0, &ax, &ay);
  toPaper(p, x1, y1, &bx, &by);
  PageBox box;
  box.x = ax < bx ? ax : bx;
  box.y = ay < by ? ay : by;
  box.width = ax < bx ? bx - ax : ax - bx;
  box.height = ay < by ? by - ay : ay - by;
  box.tick = tick;
  if (append(p, &p.page.boxes, box)) p.page.marked = true;
}

// The default text length: the whole lines of the default VMI between
// the top margin and half an inch above the page's end.
int defaultLength(int pageHeight, int top) {
  // On portrait letter with a half-inch top margin, 3300 - 150 - 150 = 3000 dots hold 60 lines of
  // 50; a remainder short of a line is cut off.
  int room = pageHeight - top - kHalfInch;
  if (room < 0) room = pageHeight - top;
  return room / kDefaultVmi * kDefaultVmi;
}

void resetMargins(Printer& p) {
  p.left = 0;
  p.right = p.pageWidth;
  p.top = p.pageHeight > kHalfInch ? kHalfInch : 0;
  p.length = defaultLength(p.pageHeight, p.top);
}

// Landscape swaps the sides, and the offset comes off both ends of the width: 3300 - 2 * 60 = 3180
// dots on letter, against 2550 - 2 * 75 = 2400 in portrait.
void layOut(Printer& p) {
  if (p.orientation & 1) {
    p.pageWidth = p.paper.height - 2 * offset(p);
    p.pageHeight = p.paper.width;
  } else {
    p.pageWidth = p.paper.width - 2 * offset(p);
    p.pageHeight = p.paper.height;
  }
}

// --- Pages ---------------------------------------------------------------

int homeY(const Printer& p) { return p.top + 3 * p.vmi / 4; }

// Draws between the underline's start and the cursor, whichever is further left, and does not move
// the start. The caller has to restart or end the underline, or the same stretch is drawn again.
void drawUnderline(Printer& p) {
  const Underline& u = p.underline;
  if (u.startX == p.capX) return;
  int x0 = u.startX < p.capX ? u.startX : p.capX, x1 = u.startX < p.capX ? p.capX : u.startX;
  int y = u.startY + u.depth;
  addBox(p, x0, y - kUnderlineThickness / 2, x1, y + kUnderlineThickness / 2, false);
  if (u.twice) {
    y += kDoubleUnderlineGap;
    addBox(p, x0, y - kUnderlineThickness / 2, x1, y + kUnderlineThickness / 2, false);
  }
}

// Before a move that ends the underline drawn so far; it goes on from the
// cursor's new place.
void breakUnderline(Printer& p) {
  if (!p.underline.enabled) return;
  drawUnderline(p);
  p.underline.startX = p.capX;
  p.underline.startY = p.capY;
  p.underline.depth = p.underline.floating ? 0 : kUnderlineDepth;
}

// The other half of breakUnderline: called after the cursor has moved, it starts the next stretch
// there and leaves the gap undrawn.
void continueUnderline(Printer& p) {
  if (!p.underline.enabled) return;
  p.underline.startX = p.capX;
  p.underline.startY = p.capY;
}

// Stores the open page, marked or not. The pending underline is drawn first so that it falls on
// this page. The buffers then pass to the stored JobPage and p.page starts empty, which leaves
// them one owner; if the page can't be stored they are freed here.
void endPage(Printer& p) {
  breakUnderline(p);
  JobPage done;
  done.widthCp = p.paper.width;
  done.heightCp = p.paper.height;
  done.glyphs = p.page.glyphs;
  done.boxes = p.page.boxes;
  p.page = OpenPage();
  if (!append(p, &p.out->pages, done)) {
    bytesFree(&done.glyphs);
    bytesFree(&done.boxes);
  }
  continueUnderline(p);
}

// Breaking the underline can itself mark the page, so the test has to follow it. endPage breaks it
// again to no effect, as the stretch then has no width.
void endPageIfMarked(Printer& p) {
  breakUnderline(p);
  if (p.page.marked) endPage(p);
}

// --- The cursor ----------------------------------------------------------

void setCapX(Printer& p, int x, bool relative, bool useMargins) {
  int old = p.capX;
  if (relative) x += old;
  // A margin stops only a move that starts on its inner side; a cursor already beyond it moves
  // freely up to the page's edges.
  if (useMargins) {
    if (old >= p.left && x < p.left)
      x = p.left;
    else if (old <= p.right && x > p.right)
      x = p.right;
  }
  x = x > p.pageWidth ? p.pageWidth : x < 0 ? 0 : x;
  // Only a move to the left cuts the underline. On a move to the right its start stays, so the gap
  // is underlined too.
  if (x < old) {
    breakUnderline(p);
    p.capX = x;
    continueUnderline(p);
  } else {
    p.capX = x;
  }
}

// A vertical move. A move by rows (line feeds, row commands) that passes
// the bottom of the text area (or of the logical page) ejects pages on the
// way, as the printer does.
void setCapY(Printer& p, int y, bool relative, bool useMargins, bool byRow, bool byRowCommand) {
  int limit = p.pageHeight;
  int bottom = useMargins ? p.top + p.length : limit;
  // Only a relative row move can eject; the others stop at the logical page's end.
  bool eject = byRow && relative;
  if (relative && byRowCommand) {
    // Bounds a huge row count so that the loop below ends soon: the target becomes two page
    // lengths plus homeY, which on portrait letter at the default VMI ejects two pages.
    int most = 2 * limit - p.capY;
    if (y >= most) y = most + homeY(p);
  }
  // An absolute row counts from the first baseline, 3/4 of a line under the top margin; other
  // absolute moves count from the margin itself.
  if (relative)
    y += p.capY;
  else
    y += byRow ? homeY(p) : p.top;
  breakUnderline(p);
  if (y < 0) {
    p.capY = 0;
  } else if (y <= bottom) {
    p.capY = y;
  } else if (!eject) {
    p.capY = y <= limit ? y : limit;
  } else {
    int y0 = p.capY;
    // A line feed from the last default line of portrait letter, in dots: 3137.5 becomes 3187.5,
    // past the bottom at 3150. One page ends, 37.5 is left, which is within the VMI of 50, and the
    // cursor lands on the first baseline at 187.5.
    while (y > bottom) {
      endPage(p);
      // A cursor already below the text area has used more than bottom, so its own place is taken
      // off instead.
      y -= y0 <= bottom ? bottom : y0;
      y0 = useMargins ? homeY(p) : 3 * p.vmi / 4;
      // This also keeps a VMI of 0 from the division below.
      if (p.vmi == 0 || y <= p.vmi) {
        y = y0;
        break;
      }
      // Puts the rest on a line of the new page: the whole VMIs in y - 1, plus the first baseline.
      y += y0 - 1 - (y - 1) % p.vmi;
    }
    p.capY = y;
  }
  continueUnderline(p);
}

void homeCursor(Printer& p) {
  setCapX(p, p.left, false, false);
  setCapY(p, 0, false, false, true, false);
}

// Compares exact places, so it has to be asked before the VMI or a margin changes.
bool atHome(const Printer& p) { return p.capX == p.left && p.capY == homeY(p); }

void carriageReturn(Printer& p) {
  // Broken here as well as in setCapX, because a cursor left of the margin moves right, which by
  // itself would extend the underline.
  breakUnderline(p);
  setCapX(p, p.left, false, false);
  continueUnderline(p);
  p.cursorMoved = true;
}

// Moves down only; the column stays. Unlike the row commands it heeds the bottom of the text area.
void lineFeed(Printer& p) {
  p.cursorMoved = true;
  setCapY(p, p.vmi, true, true, true, false);
}

// Ends the page even when it is blank. The column stays, and the line goes back to the first
// baseline.
void formFeed(Printer& p) {
  endPage(p);
  setCapY(p, 0, false, false, true, false);
}

// --- Fonts and characters ------------------------------------------------

FontChoice defaultFont(PrinterFamily family) {
  FontChoice f;
  f.typeface = 3;
  f.proportional = false;
  f.pitchCp = kCentipointsPerInch / 10;
  f.heightCp = 1200;
  f.italic = false;
  f.bold = false;
  f.symbolSet = family == PrinterFamily::kCanon ? SymbolSet::kAscii : SymbolSet::kRoman8;
  return f;
}

// The font changes: its index is looked up again when it next prints,
// and the HMI is the new font's.
void fontChanged(Printer& p) {
  // Code that changes p.font has to come here afterwards, or the cached index would print in the
  // old font.
  p.fontIndex = -1;
  p.hmi = kHmiUnset;
}

// A font enters the job's list when it is first needed, not when it is chosen, and an equal
// earlier choice is reused. Returns -1, with failed set, when the list can't grow.
int currentFont(Printer& p) {
  if (p.fontIndex >= 0) return p.fontIndex;
  int n = jobFontCount(p.out);
  for (int i = 0; i < n; i++)
    if (sameFontChoice(*jobFont(p.out, i), p.font)) return p.fontIndex = i;
  if (!append(p, &p.out->fonts, p.font)) return -1;
  return p.fontIndex = n;
}

// Rounded to whole dots, as the printer places characters.
int toDots(double cp) { return (int)std::floor((cp + kDot / 2.0) / kDot) * kDot; }

bool glyphOf(Printer& p, unsigned character, unsigned* glyph, double* ems) {
  int font = currentFont(p);
  if (font < 0) return false;
  const PageFonts& fonts = p.setUp->fonts;
  // The font's pointer is fetched after currentFont, which may have grown the list and moved it.
  return fonts.glyph(fonts.context, font, jobFont(p.out, font), character, glyph, ems);
}

// The space's advance: a fixed pitch, or the font's own space.
int fontHmi(Printer& p) {
  if (!p.font.proportional) return toDots(p.font.pitchCp);
  unsigned glyph;
  double ems;
  // A font without a space gets a quarter of its height: at 12 points 12.5 dots, rounded to 13.
  if (!glyphOf(p, ' ', &glyph, &ems)) ems = 0.25;
  return toDots(ems * p.font.heightCp);
}

// Worked out when a width is first needed. A value set by ESC & k H replaces the font's own until
// the next font change.
int hmi(Printer& p) {
  if (p.hmi == kHmiUnset) p.hmi = fontHmi(p);
  return p.hmi;
}

void addGlyph(Printer& p, unsigned character, unsigned glyph, int x) {
  int font = currentFont(p);
  if (font < 0) return;
  PageGlyph g;
  g.font = font;
  g.character = character;
  g.glyphIndex = glyph;
  toPaper(p, x, p.capY, &g.x, &g.y);
  g.orientation = p.orientation;
  if (!append(p, &p.page.glyphs, g)) return;
  p.page.marked = true;
  // A floating underline sinks to a fifth of the tallest text since its last break, 10 dots at 12
  // points; it is drawn at the end of the stretch, when that depth is known.
  if (p.underline.enabled && p.underline.floating) {
    int depth = p.font.heightCp / 5;
    if (depth > p.underline.depth) p.underline.depth = depth;
  }
}

// A tick hangs below the descenders, a quarter of the height under the
// baseline.
void addTick(Printer& p, int x) {
  int drop = p.font.heightCp / 4 > 3 * kDot ? p.font.heightCp / 4 : 3 * kDot;
  int y = p.capY + drop;
  addBox(p, x - kTickThickness / 2, y, x + kTickThickness / 2, y + kTickLength, true);
}

// One byte of text in the current font. A character the symbol set does
// not define takes no room; one the stand-in lacks takes its room unseen.
// Past the right margin nothing more is printed on the line.
void printByte(Printer& p, int code) {
  unsigned characters[2];
  int count = symbolSetCharacters(p.font.symbolSet, code, characters);
  bool space = code == ' ';
  if (count == 0 && !space) return;
  unsigned character = space ? ' ' : characters[0], glyph = 0;
  double ems = 0;
  bool found = !space && glyphOf(p, character, &glyph, &ems);
  // A code can stand for two characters: the second is tried when the font lacks the first, and
  // the glyph is stored under the one found.
  if (!found && count == 2 && (found = glyphOf(p, characters[1], &glyph, &ems)))
    character = characters[1];
  // Fixed-pitch text, spaces and unseen characters advance by the HMI, so ESC & k H changes them;
  // a proportional glyph keeps its own width.
  int width = space || !p.font.proportional || !found ? hmi(p) : toDots(ems * p.font.heightCp);

  // Text that starts beyond the right margin ignores it and runs to the page's edge; text that has
  // reached the margin is dropped.
  bool useRight = p.capX <= p.right;
  if (!p.lastWasBackspace) {
    if (useRight && p.capX == p.right) return;
    if (p.capX >= p.pageWidth) {
      p.capX = p.pageWidth;
      return;
    }
  }
  int x = p.capX;
  // Centres the overstrike on the character before it: 20 dots over 30 start 5 dots in. The cursor
  // then moves on by the old width, not the new one.
  if (p.lastWasBackspace) x += (p.lastWidth - width) / 2;
  // Ticks add up the table's widths from the sample's start, not from the cursor, so a difference
  // between the table and the font's own advances shows and builds up along the line.
  if (p.sampleWidths) {
    if (p.sampleStart < 0) {
      p.sampleStart = x;
      addTick(p, x);
    }
    p.sampleTicks += p.sampleWidths[code];
    addTick(p, p.sampleStart + p.sampleTicks * kDot);
  }
  if (found) addGlyph(p, character, glyph, x);
  if (p.lastWasBackspace) {
    p.capX += p.lastWidth;
    p.lastWasBackspace = false;
  } else {
    p.capX += width;
  }
  // Stopping exactly at the margin is what makes the test above drop the next character.
  if (useRight && p.capX > p.right)
    p.capX = p.right;
  else if (p.capX >= p.pageWidth)
    p.capX = p.pageWidth;
  p.lastWidth = width;
}

// Goes back by the last width, but not across the left margin. The flag has printByte centre the
// next character over the last one.
void backspace(Printer& p) {
  p.lastWasBackspace = true;
  p.cursorMoved = true;
  setCapX(p, -p.lastWidth, true, true);
}

void tab(Printer& p) {
  int x = p.capX - p.left;
  if (x < 0) {
    x = -x;
  } else {
    // Stops lie every 8 columns from the left margin. With an HMI of 30 dots they are 240 apart,
    // so from 250 the move is 230, to 480; from 240 it is a full 240. An HMI of 0 gives no move.
    int stop = 8 * hmi(p);
    x = stop > 0 ? stop - x % stop : 0;
  }
  p.cursorMoved = true;
  setCapX(p, x, true, true);
}

// --- The state a reset gives ---------------------------------------------

void newLogicalPage(Printer& p, int orientation, const PaperSize& paper) {
  p.paper = paper;
  p.orientation = orientation;
  // The order matters: layOut needs the paper and orientation, the margins need the page's size,
  // and the cursor needs the margins.
  layOut(p);
  resetMargins(p);
  // Turned off before the cursor moves, so that no piece of the old underline falls on the new
  // page.
  p.underline.enabled = false;
  homeCursor(p);
  p.cursorMoved = false;
}

// The old page ends while its underline and orientation still hold. The VMI is set before the new
// page is laid out, because the first baseline depends on it.
void reset(Printer& p) {
  endPageIfMarked(p);
  p.font = defaultFont(p.setUp->family);
  fontChanged(p);
  p.vmi = kDefaultVmi;
  p.lastWidth = 0;
  p.lastWasBackspace = false;
  p.underline = Underline();
  p.unitPositions = false;
  p.unitCp = kDot;
  newLogicalPage(p, 0, paperSize(p.setUp->paper));
}

// --- HP PCL --------------------------------------------------------------

int upper(int letter) { return letter >= 0x60 ? letter - 0x20 : letter; }

// A value field as the printer takes it: the number with its sign, the
// whole magnitude, and whether a sign was written (a relative move).
struct Value {
  double number;
  int whole;
  bool sign;
};

Value valueOf(const Printer& p, const PclField& f) {
  Value v;
  v.number = (double)f.value / kPclUnit;
  v.whole = (f.value < 0 ? -f.value : f.value) / kPclUnit;
  // The number can't tell +5, a move by 5, from 5, a move to 5, so the sign is read from the job's
  // own text.
  int first = f.textLength > 0 ? p.job[f.textOffset] : 0;
  v.sign = first == '+' || first == '-';
  return v;
}

// Picks the tally for a PCL field that is not carried out. The letter has to be in upper case
// already.
SkipKind pclKind(int introducer, int group, int letter) {
  if (introducer == '*') {
    switch (group) {
      case 'b': case 'g': return kSkipRaster;
      case 'r': return letter == 'U' ? kSkipColour : kSkipRaster;
      case 't': return letter == 'J' || letter == 'I' ? kSkipColour : kSkipRaster;
      case 'c':
        if (std::strchr("ABHVPGQW", letter)) return kSkipPatterns;
        if (std::strchr("DEF", letter)) return kSkipSoftFonts;
        return kSkipOther;
      case 'v':
        if (std::strchr("ABCISW", letter)) return kSkipColour;
        if (std::strchr("TNO", letter)) return kSkipPatterns;
        return kSkipOther;
      case 'p':
        if (letter == 'R') return kSkipPatterns;
        if (letter == 'P') return kSkipColour;
        return kSkipOther;
      case 'l': case 'm': case 'i': return letter == 'W' ? kSkipColour : kSkipOther;
      default: return kSkipOther;
    }
  }
  if (introducer == '&' && group == 'f' && (letter == 'X' || letter == 'Y')) return kSkipMacros;
  if ((introducer == '(' || introducer == ')') && group == 's' && letter == 'W')
    return kSkipSoftFonts;
  if ((introducer == '(' || introducer == ')') && group == 0 && letter == 'X')
    return kSkipSoftFonts;
  return kSkipOther;
}

// A written sign makes the move relative: +2.5 rows at a VMI of 50 dots go down 125 dots. The
// margins don't bound it. With truncate the number is rounded down, so -1.5 counts as -2.
void verticalMove(Printer& p, const Value& v, int unit, bool byRow, bool truncate) {
  double n = truncate ? std::floor(v.number) : v.number;
  p.cursorMoved = true;
  setCapY(p, (int)(n * unit), v.sign, false, byRow, byRow);
}

void horizontalMove(Printer& p, const Value& v, int unit, bool truncate) {
  double n = truncate ? std::floor(v.number) : v.number;
  p.cursorMoved = true;
  setCapX(p, (int)(n * unit), v.sign, false);
}

// A cursor still at home follows the first baseline: from 6 to 8 lines an inch the VMI goes from
// 1200 to 900 centipoints, and the baseline from 900 to 675 below the top margin.
void setVmi(Printer& p, int vmi) {
  bool home = atHome(p);
  p.vmi = vmi;
  if (home) homeCursor(p);
}

const PaperSize* pclPaper(int code) {
  switch (code) {
    case 2: return &kLetter;
    case 3: return &kLegal;
    case 26: return &kA4;
    default: return nullptr;
  }
}

// ESC & l: the page's set-up.
bool pclPage(Printer& p, int letter, const Value& v) {
  switch (letter) {
    case 'C': {
      // The value counts 48ths of an inch and its sign is ignored: 8 gives 8 * 7200 / 48 = 1200
      // centipoints, six lines an inch.
      int vmi = (int)(std::fabs(v.number) * kCentipointsPerInch / 48 + 0.5);
      if (vmi <= p.pageHeight) setVmi(p, vmi);
      return true;
    }
    case 'D': {
      // 0 counts as 12 lines an inch, and only divisors of 48 are taken: 6 gives 1200 centipoints,
      // while 7 leaves the VMI alone.
      int lpi = v.whole == 0 ? 12 : v.whole;
      if (48 % lpi == 0) setVmi(p, kCentipointsPerInch / lpi);
      else if (atHome(p)) homeCursor(p);
      return true;
    }
    case 'O': {
      int orientation = v.whole;
      // Asking for the orientation already in force ends no page and resets no margin.
      if (orientation > 3 || orientation == p.orientation) return true;
      endPageIfMarked(p);
      bool moved = p.cursorMoved;
      newLogicalPage(p, orientation, p.paper);
      p.cursorMoved = moved;
      fontChanged(p);
      p.vmi = kDefaultVmi;
      return true;
    }
    case 'E': {
      int top = v.whole * p.vmi;
      if (p.vmi != 0 && top <= p.pageHeight) {
        p.top = top;
        // A new top margin also replaces the text length: two lines of 50 dots on portrait letter
        // leave 3300 - 100 - 150 = 3050 dots, 61 lines.
        p.length = defaultLength(p.pageHeight, top);
        // The cursor follows the margin only while nothing has been printed and no move was made.
        if (!p.page.marked && !p.cursorMoved) setCapY(p, 0, false, false, true, false);
      }
      return true;
    }
    case 'F': {
      int length = v.whole * p.vmi;
      // 0 asks for the default length; a length that would run off the page is ignored.
      if (length == 0) length = defaultLength(p.pageHeight, p.top);
      if (p.top + length <= p.pageHeight) p.length = length;
      return true;
    }
    case 'A': {
      // The page ends and the cursor goes home even when the paper code is not known.
      endPageIfMarked(p);
      homeCursor(p);
      const PaperSize* paper = pclPaper(v.whole);
      if (paper) newLogicalPage(p, p.orientation, *paper);
      return true;
    }
    default: return false;
  }
}

// ESC & a: margins and moves.
bool pclPosition(Printer& p, int letter, const Value& v) {
  switch (letter) {
    case 'L': {
      int margin = v.whole * hmi(p);
      // An underline begun left of the new margin is brought in to it, and the part outside is not
      // drawn.
      if (p.underline.enabled && margin > p.underline.startX) p.underline.startX = margin;
      if (margin < p.right) {
        p.left = margin;
        if (p.capX < margin) setCapX(p, margin, false, false);
      }
      return true;
    }
    case 'M': {
      // The column named is the last one inside, so the margin is its right edge: column 79 at 30
      // dots gives 80 * 30 = 2400, the full width of portrait letter.
      int margin = (v.whole + 1) * hmi(p);
      if (margin > p.pageWidth) margin = p.pageWidth;
      if (margin > p.left) {
        p.right = margin;
        if (p.capX > margin) setCapX(p, margin, false, false);
      }
      return true;
    }
    case 'R': verticalMove(p, v, p.vmi, true, false); return true;
    // V and H count decipoints, ten centipoints each.
    case 'V': verticalMove(p, v, 10, false, false); return true;
    case 'C': horizontalMove(p, v, hmi(p), false); return true;
    case 'H': horizontalMove(p, v, 10, false); return true;
    default: return false;
  }
}

// ESC ( s: the font's attributes.
bool pclFont(Printer& p, int letter, const Value& v) {
  FontChoice& f = p.font;
  switch (letter) {
    case 'P':
      // A refused value returns before fontChanged, so the HMI and the font's index stay.
      if (v.whole > 1) return true;
      f.proportional = v.whole == 1;
      break;
    case 'H': {
      // The lower bound keeps 0 out of the division; 0.1 then gives 72000, over the limit, and is
      // ignored. 10 gives 720.
      double cpi = v.number < 0.1 ? 0.1 : v.number;
      double pitch = kCentipointsPerInch / cpi;
      if (pitch > 65535) return true;
      f.pitchCp = pitch < 1 ? 1 : (int)pitch;
      break;
    }
    case 'V': {
      double points = v.number < 0.25 ? 0.25 : v.number > 999.75 ? 999.75 : v.number;
      // Rounded to quarter points: 9.9 makes 40 quarters, so 1000 centipoints.
      f.heightCp = (int)(points * 4 + 0.5) * 25;
      break;
    }
    case 'S': {
      int posture = v.whole % 4;
      f.italic = posture == 1 || posture == 2;
      break;
    }
    case 'B': {
      int weight = (int)v.number;
      f.bold = weight >= 3;
      break;
    }
    case 'T': f.typeface = v.whole; break;
    default: return false;
  }
  fontChanged(p);
  return true;
}

bool pclSymbolSet(Printer& p, int letter, const Value& v) {
  // X picks a font by its number and @ the default font, so neither names a symbol set.
  if (letter == 'X' || letter == '@') return false;
  SymbolSet set;
  p.font.symbolSet = symbolSetFromPcl(v.whole, letter, &set) ? set : SymbolSet::kRoman8;
  fontChanged(p);
  return true;
}

bool pclUnderline(Printer& p, int letter, const Value& v) {
  Underline& u = p.underline;
  if (letter == '@') {
    if (u.enabled) {
      // Drawn up to the cursor now, as nothing draws it once it is off.
      drawUnderline(p);
      u.enabled = false;
    }
    return true;
  }
  if (letter != 'D') return false;
  // A second start is ignored, so the running underline keeps its kind and its starting point.
  if (u.enabled) return true;
  if (v.whole == 0 || v.whole == 1) {
    u.floating = false;
    u.depth = kUnderlineDepth;
  } else if (v.whole == 3) {
    u.floating = true;
    u.depth = 0;
  } else {
    return true;
  }
  u.twice = false;
  u.enabled = true;
  u.startX = p.capX;
  u.startY = p.capY;
  return true;
}

// One field of a parameterised command; false for one the preview skips.
bool pclField(Printer& p, const Step* s, const PclField& field) {
  int letter = upper(field.letter);
  Value v = valueOf(p, field);
  int introducer = s->introducer, group = s->group;
  if (introducer == '&' && group == 'l') return pclPage(p, letter, v);
  if (introducer == '&' && group == 'k' && letter == 'H') {
    // The value counts 120ths of an inch: 12 gives 720 centipoints, ten characters an inch.
    p.hmi = (int)(std::fabs(v.number) * 60.0 + 0.5);
    return true;
  }
  if (introducer == '&' && group == 'a') return pclPosition(p, letter, v);
  if (introducer == '*' && group == 'p' && letter == 'Y') {
    verticalMove(p, v, kDot, false, true);
    return true;
  }
  if (introducer == '*' && group == 'p' && letter == 'X') {
    horizontalMove(p, v, kDot, true);
    return true;
  }
  if (introducer == '(' && group == 's') return pclFont(p, letter, v);
  if (introducer == '(' && group == 0) return pclSymbolSet(p, letter, v);
  if (introducer == '&' && group == 'd') return pclUnderline(p, letter, v);
  return false;
}

void pclCommand(Printer& p, const Step* s) {
  if (s->command == CommandKind::kPclTwoCharacter) {
    if (s->final == 'E')
      reset(p);
    else
      skip(p, kSkipOther);
    return;
  }
  if (s->command != CommandKind::kPclParameterised) {
    skip(p, kSkipOther);
    return;
  }
  int fields = s->fieldCount;
  // Fields take effect in the order written, and each one not carried out is counted by itself.
  for (int i = 0; i < fields; i++) {
    const PclField& f = s->fields[i];
    if (!pclField(p, s, f)) skip(p, pclKind(s->introducer, s->group, upper(f.letter)));
  }
}

// --- Canon (ECMA-48) -----------------------------------------------------

// A parameter of a control sequence, with its default.
int parameter(const Step* s, int i, int fallback) {
  // A negative entry stands for a parameter left out.
  if (i >= s->parameterCount || s->parameters[i] < 0) return fallback;
  return s->parameters[i];
}

// A count of 1 or more: an explicit 0 counts as the default 1.
int count(const Step* s, int i) {
  int n = parameter(s, i, 1);
  return n < 1 ? 1 : n;
}

int horizontalUnit(Printer& p) { return p.unitPositions ? p.unitCp : p.font.pitchCp; }
int verticalUnit(const Printer& p) { return p.unitPositions ? p.unitCp : p.vmi; }

// SHS: the pitches its parameter chooses, in characters per inch x 10.
bool shsPitch(int n, int* pitchCp) {
  // Characters per inch times ten: 2 chooses 15 an inch, so 72000 / 150 = 480 centipoints.
  static const int kTenthsPerInch[] = {100, 120, 150, 60, 30, 45, 40};
  if (n < 0 || n > 6) return false;
  *pitchCp = kCentipointsPerInch * 10 / kTenthsPerInch[n];
  return true;
}

// Draws what the running underline has covered in its old style, then restarts at the cursor, so
// single and double can follow each other on one line.
void sgrUnderline(Printer& p, bool on, bool twice) {
  Underline& u = p.underline;
  if (u.enabled) drawUnderline(p);
  u.enabled = on;
  u.floating = false;
  u.twice = twice;
  u.depth = kUnderlineDepth;
  u.startX = p.capX;
  u.startY = p.capY;
}

void sgr(Printer& p, const Step* s) {
  // A sequence without parameters counts as a single 0, which clears the styles and the underline
  // but keeps typeface, pitch and height.
  int n = s->parameterCount > 0 ? s->parameterCount : 1;
  FontChoice& f = p.font;
  for (int i = 0; i < n; i++) {
    int v = parameter(s, i, 0);
    switch (v) {
      case 0:
        f.bold = f.italic = f.proportional = false;
        if (p.underline.enabled) sgrUnderline(p, false, false);
        break;
      case 1: f.bold = true; break;
      case 3: f.italic = true; break;
      case 4: sgrUnderline(p, true, false); break;
      case 21: sgrUnderline(p, true, true); break;
      case 22: f.bold = false; break;
      case 23: f.italic = false; break;
      case 24: if (p.underline.enabled) sgrUnderline(p, false, false); break;
      case 26: f.proportional = true; break;
      case 50: f.proportional = false; break;
      default:
        // An unknown attribute is counted, and those after it still apply.
        skip(p, (v >= 30 && v <= 49) ? kSkipColour : kSkipOther);
        continue;
    }
  }
  fontChanged(p);
}

bool canonMode(Printer& p, const Step* s) {
  for (int i = 0; i < s->parameterCount; i++) {
    int mode = s->parameters[i];
    if (mode == 11)
      p.unitPositions = true;
    else if (mode != 2)
      return false;
  }
  return s->parameterCount > 0;
}

// A control sequence with the intermediate SP.
bool canonSpaced(Printer& p, const Step* s) {
  switch (s->final) {
    case 'K': {  // SHS
      if (!shsPitch(parameter(s, 0, 0), &p.font.pitchCp)) return false;
      fontChanged(p);
      return true;
    }
    case 'C':  // GSS
      p.font.heightCp = parameter(s, 0, 0) * p.unitCp;
      fontChanged(p);
      return true;
    case 'G': {  // SPI
      int lines = parameter(s, 0, 0), characters = parameter(s, 1, 0);
      // 0 or a missing value leaves that spacing as it is.
      if (lines > 0) p.vmi = lines * p.unitCp;
      if (characters > 0) {
        p.font.pitchCp = characters * p.unitCp;
        fontChanged(p);
      }
      return true;
    }
    case 'I':  // SSU
      // Nothing is stored: unitCp keeps the dot that reset gave it.
      return parameter(s, 0, 0) == 7;
    default: return false;
  }
}

void canonMoveX(Printer& p, int x, bool relative) {
  p.cursorMoved = true;
  setCapX(p, x, relative, false);
}

// No move from here is both relative and by row, so a Canon position ejects no page and stops at
// the page's end.
void canonMoveY(Printer& p, int y, bool relative) {
  p.cursorMoved = true;
  // A line counts from the first line's place, as a row does.
  setCapY(p, y, relative, false, !relative, false);
}

bool canonSequence(Printer& p, const Step* s) {
  if (s->privateParameters) return false;
  if (s->introducer == ' ') return canonSpaced(p, s);
  if (s->introducer != 0) return false;
  switch (s->final) {
    case 'm': sgr(p, s); return true;
    case 'h': return canonMode(p, s);
    case 'y':
      p.font.typeface = parameter(s, 0, kNoTypeface);
      fontChanged(p);
      return true;
    // Columns and lines count from 1, so column 1 is the left margin itself.
    case '`': canonMoveX(p, p.left + (count(s, 0) - 1) * horizontalUnit(p), false); return true;
    case 'a': canonMoveX(p, count(s, 0) * horizontalUnit(p), true); return true;
    case 'j': canonMoveX(p, -count(s, 0) * horizontalUnit(p), true); return true;
    case 'd': canonMoveY(p, (count(s, 0) - 1) * verticalUnit(p), false); return true;
    case 'e': canonMoveY(p, count(s, 0) * verticalUnit(p), true); return true;
    case 'k': canonMoveY(p, -count(s, 0) * verticalUnit(p), true); return true;
    case 'H':
      canonMoveY(p, (count(s, 0) - 1) * verticalUnit(p), false);
      canonMoveX(p, p.left + (count(s, 1) - 1) * horizontalUnit(p), false);
      return true;
    default: return false;
  }
}

void canonCommand(Printer& p, const Step* s) {
  bool done = false;
  switch (s->command) {
    case CommandKind::kControlSequence: done = canonSequence(p, s); break;
    // Accepted without effect, so that they are not counted as skipped.
    case CommandKind::kEscapeFp: done = s->final == ';' || s->final == '='; break;
    case CommandKind::kEscapeIntermediate:
      if (s->introducer == '(' && s->final == 'B') {
        done = true;  // ASCII, as it is already
      } else if (s->introducer == '-' && s->final == 'A') {
        p.font.symbolSet = SymbolSet::kLatin1;
        fontChanged(p);
        done = true;
      }
      break;
    default: break;
  }
  if (!done) skip(p, kSkipOther);
}

// --- Text ----------------------------------------------------------------

// Whether the bytes before the text at `at` are the select string of a
// description's font with a width table: the font whose string ends
// there, the longest where two do, the first of equal ones.
const std::int16_t* sampleTable(const Printer& p, std::size_t at) {
  const TickFont* best = nullptr;
  for (int k = 0; k < p.setUp->tickFontCount; k++) {
    const TickFont& f = p.setUp->tickFonts[k];
    std::size_t n = (std::size_t)f.selectLength;
    // The test of n against at keeps the comparison from starting before the job's first byte.
    if (n == 0 || n > at || std::memcmp(p.job + at - n, f.select, n) != 0) continue;
    if (!best || f.selectLength > best->selectLength) best = &f;
  }
  return best ? best->widths : nullptr;
}

void text(Printer& p, const Step* s) {
  const unsigned char* bytes = p.job + s->offset;
  // A run that opens with a control is no sample, as the select string has to end right before the
  // first character.
  if (p.setUp->tickFontCount > 0 && s->length > 0 && bytes[0] >= 0x20)
    p.sampleWidths = sampleTable(p, (std::size_t)s->offset);
  p.sampleStart = -1;
  p.sampleTicks = 0;
  for (int i = 0; i < s->length && !p.failed; i++) {
    int c = bytes[i];
    if (c >= 0x20 && c != 0x7F) {
      printByte(p, c);
      continue;
    }
    p.sampleWidths = nullptr;  // a sample ends at its first control
    switch (c) {
      case '\r': carriageReturn(p); break;
      case '\n': lineFeed(p); break;
      case '\f': formFeed(p); break;
      case '\b':
        if (canon(p)) skip(p, kSkipOther);
        else backspace(p);
        break;
      case '\t':
        if (canon(p)) skip(p, kSkipOther);
        else tab(p);
        break;
      case 0x7F: break;
      default:
        // Shifts to another set, and the like; padding the printer ignores.
        if (canon(p) || c == 0x0E || c == 0x0F) skip(p, kSkipOther);
        break;
    }
  }
  // Cleared here because the next run sets it only when it may be a sample.
  p.sampleWidths = nullptr;
}

void visit(const Step* s, void* context) {
  Printer& p = *(Printer*)context;
  // The walk is not stopped by a failure, so the steps that follow are turned away here.
  if (p.failed) return;
  switch (s->kind) {
    case StepKind::kText: text(p, s); break;
    case StepKind::kCommand:
      if (canon(p))
        canonCommand(p, s);
      else
        pclCommand(p, s);
      break;
    case StepKind::kDataShort:
      skip(p, pclKind(s->introducer, s->group, s->fieldCount > 0
                                                  ? upper(s->fields[s->fieldCount - 1].letter)
                                                  : 0));
      break;
    case StepKind::kCutShort: skip(p, kSkipOther); break;
  }
}
}  // namespace

void paperSizeCp(Paper paper, int* widthCp, int* heightCp) {
  *widthCp = paperSize(paper).width;
  *heightCp = paperSize(paper).height;
}

// The pitch of a proportional font is left out, so choices that differ only there share one entry
// in the job's list.
bool sameFontChoice(const FontChoice& a, const FontChoice& b) {
  return a.typeface == b.typeface && a.proportional == b.proportional &&
         (a.proportional || a.pitchCp == b.pitchCp) && a.heightCp == b.heightCp &&
         a.italic == b.italic && a.bold == b.bold && a.symbolSet == b.symbolSet;
}

bool readJob(const PageSetUp* setUp, const unsigned char* job, std::size_t n, JobPages* out) {
  *out = JobPages();
  // The walk takes its length as an int, so a longer job is refused before it starts.
  if (n > (std::size_t)INT_MAX) return false;
  Printer p{};
  p.setUp = setUp;
  p.job = job;
  p.out = out;
  reset(p);
  walkPrinterString(setUp->family, job, (int)n, visit, &p);
  // The last page is kept only if something was marked on it, so a form feed at the job's end adds
  // no blank page after it.
  if (!p.failed && p.page.marked) endPage(p);
  // After a failure the open page may still own buffers. Pages stored before it stay in out, for
  // freeJobPages to release.
  bytesFree(&p.page.glyphs);
  bytesFree(&p.page.boxes);
  return !p.failed;
}

// The buffers of each page go first, since the page array holds the pointers to them.
void freeJobPages(JobPages* job) {
  for (int i = 0; i < jobPageCount(job); i++) {
    JobPage* page = (JobPage*)job->pages.data + i;
    bytesFree(&page->glyphs);
    bytesFree(&page->boxes);
  }
  bytesFree(&job->pages);
  bytesFree(&job->fonts);
  *job = JobPages();
}
