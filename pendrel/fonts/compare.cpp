#include "pendrel/fonts/compare.h"

#include <cstdio>
#include <cstdlib>

#include "pendrel/fonts/width_table.h"

namespace {
// The last field of a sequence comes in upper case and the earlier ones in lower, so both must
// meet the same case label: 't' (0x74) gives 'T' (0x54).
int upper(int letter) { return letter >= 0x60 ? letter - 0x20 : letter; }

struct Reading {
  PrinterFamily family;
  SelectedFace* face;
  bool upperHalf;  // Canon: ESC - A
};

void readHp(const Step* s, SelectedFace* face) {
  if (s->command != CommandKind::kPclParameterised || s->introducer != '(') return;
  if (s->group == 0 && s->fieldCount == 1) {
    // Values count in parts of kPclUnit, so the division drops a fraction. 8.5U would pass for 8U
    // without the remainder test, which makes it an unknown set.
    const PclField& f = s->fields[0];
    face->symbolSetKnown = symbolSetFromPcl(f.value / kPclUnit, f.letter, &face->symbolSet) &&
                           f.value % kPclUnit == 0;
    return;
  }
  if (s->group != 's') return;
  for (int i = 0; i < s->fieldCount; i++) {
    const PclField& f = s->fields[i];
    int whole = f.value / kPclUnit;
    switch (upper(f.letter)) {
      case 'T': face->typeface = whole; break;
      case 'S': face->italic = f.value != 0; break;
      case 'B': face->bold = whole >= 3; break;
    }
  }
}

void readCanon(const Step* s, Reading* r) {
  SelectedFace* face = r->face;
  if (s->command == CommandKind::kEscapeIntermediate) {
    if (s->introducer == '(') face->symbolSetKnown = s->final == 'B';
    if (s->introducer == '-') r->upperHalf = s->final == 'A';
    return;
  }
  if (s->command != CommandKind::kControlSequence) return;
  if (s->final == 'y') {
    // A missing or omitted (negative) parameter counts as 0.
    face->typeface = s->parameterCount > 0 && s->parameters[0] >= 0 ? s->parameters[0] : 0;
    return;
  }
  if (s->final != 'm') return;
  if (s->parameterCount == 0) face->italic = face->bold = false;  // CSI m: as CSI 0 m
  for (int i = 0; i < s->parameterCount; i++) {
    // Parameters apply from left to right, so 1;3 followed by 22 leaves italic alone standing.
    int p = s->parameters[i] < 0 ? 0 : s->parameters[i];
    if (p == 0) face->italic = face->bold = false;
    if (p == 1) face->bold = true;
    if (p == 3) face->italic = true;
    if (p == 22) face->bold = false;
    if (p == 23) face->italic = false;
  }
}

void visit(const Step* s, void* context) {
  Reading* r = (Reading*)context;
  if (s->kind != StepKind::kCommand) return;
  if (r->family == PrinterFamily::kHp)
    readHp(s, r->face);
  else
    readCanon(s, r);
}

// Points of a size in hundredths, as few decimals as it needs: 10.08, 12,
// 8.4.
void formatPoints(char* out, std::size_t capacity, int hundredths) {
  int whole = hundredths / 100, fraction = hundredths % 100;
  if (fraction == 0)
    std::snprintf(out, capacity, "%d", whole);
  else if (fraction % 10 == 0)
    std::snprintf(out, capacity, "%d.%d", whole, fraction / 10);
  else
    std::snprintf(out, capacity, "%d.%02d", whole, fraction);
}

// A character of the table as the finding shows it: itself when it is
// printable ASCII, else as a description writes the byte (\233).
void formatCode(char* out, std::size_t capacity, int code) {
  if (code > 0x20 && code < 0x7F)
    std::snprintf(out, capacity, "%c", code);
  else
    std::snprintf(out, capacity, "\\%03d", code);
}

struct Difference {
  int code;
  int given;
  int font;
};

// Orders by the size of the difference, whatever its sign, and then by code, because qsort
// promises no order among equals.
int largestFirst(const void* a, const void* b) {
  const Difference* x = (const Difference*)a;
  const Difference* y = (const Difference*)b;
  int dx = std::abs(x->given - x->font), dy = std::abs(y->given - y->font);
  if (dx != dy) return dy - dx;
  return x->code - y->code;
}

constexpr int kNamedMost = 5;

Comparison notCompared(const TableToCompare* t, const StandIn& standIn, char* text,
                       std::size_t capacity) {
  if (t->face.typeface == kNoTypeface)
    std::snprintf(text, capacity,
                  "the select string names no typeface: its width table is not compared");
  else if (standIn.name)
    std::snprintf(text, capacity,
                  "no font on this system shares the metrics of typeface %d (%s): its width "
                  "table is not compared",
                  t->face.typeface, standIn.name);
  else
    std::snprintf(text, capacity,
                  "no font on this system shares the metrics of typeface %d: its width table is "
                  "not compared",
                  t->face.typeface);
  return Comparison::kNotCompared;
}
}  // namespace

void readSelectString(PrinterFamily family, const unsigned char* bytes, int n, SelectedFace* out) {
  bool canon = family == PrinterFamily::kCanon;
  *out = SelectedFace{kNoTypeface, false, false, true,
                      canon ? SymbolSet::kAscii : SymbolSet::kRoman8};
  Reading r{family, out, false};
  walkPrinterString(family, bytes, n, visit, &r);
  // Decided after the walk, so ESC ( B and ESC - A may come in either order. The upper half counts
  // only over a known lower one.
  if (canon && out->symbolSetKnown && r.upperHalf) out->symbolSet = SymbolSet::kLatin1;
}

Comparison compareWithFace(const TableToCompare* t, const StandIn& standIn, const Face* face,
                           char* text, std::size_t capacity) {
  if (!standIn.sharesMetrics || !face) return notCompared(t, standIn, text, capacity);
  if (!t->face.symbolSetKnown) {
    std::snprintf(text, capacity,
                  "its symbol set is none of 8U, 0N, 10U and 0U: its width table is not compared");
    return Comparison::kNotCompared;
  }
  // The font's height exactly: height x 72 / 300 points is height x 24
  // hundredths.
  int size = t->height * 24;
  int widths[kWidthCodes];
  bool present[kWidthCodes];
  faceWidths(face, t->face.symbolSet, size, widths, present);
  Difference differ[kWidthCodes];
  int count = 0;
  // Starts at the space and stops at the shorter of the table and the arrays. One entry at most is
  // added for a code, so differ cannot overflow.
  for (int code = 0x20; code < t->given && code < kWidthCodes; code++) {
    if (code >= 0x7F && code < 0xA0) continue;
    if (!present[code]) continue;
    int given = t->widths[code];
    if (std::abs(given - widths[code]) > 1) differ[count++] = Difference{code, given, widths[code]};
  }
  if (count == 0) return Comparison::kAgrees;
  std::qsort(differ, (std::size_t)count, sizeof differ[0], largestFirst);
  char points[16];
  // A height of 42 dots gives 1008 and prints as 10.08.
  formatPoints(points, sizeof points, size);
  int n = std::snprintf(text, capacity, "width table of %s differs from %s at %s points for %d %s:",
                        t->name, faceFamily(face), points, count,
                        count == 1 ? "character" : "characters");
  // snprintf returns the length it wanted, not what it wrote, so n may pass capacity. The loop
  // then stops before text + n leaves the buffer or the room left wraps round.
  for (int i = 0; i < count && i < kNamedMost && n >= 0 && (std::size_t)n < capacity; i++) {
    char shown[8];
    formatCode(shown, sizeof shown, differ[i].code);
    n += std::snprintf(text + n, capacity - (std::size_t)n, "%s %s %d (the font has %d)",
                       i ? "," : "", shown, differ[i].given, differ[i].font);
  }
  return Comparison::kDiffers;
}

Comparison compareWidthTable(const TableToCompare* t, char* text, std::size_t capacity) {
  StandIn standIn = standInFor(t->family, t->face.typeface, false);
  // Answered before the font is looked for, as no face would help.
  if (!standIn.sharesMetrics) return notCompared(t, standIn, text, capacity);
  char why[512];
  Face* face = faceOpenStandIn(standIn.family, t->face.italic, t->face.bold, why, sizeof why);
  Comparison c = compareWithFace(t, standIn, face, text, capacity);
  // Neither c nor text points into the face, so it can be closed here.
  faceClose(face);
  return c;
}
