/*
 * Splits a byte string into commands, text and broken pieces in one forward pass.
 * walkPrinterString picks one of two loops, walkPcl or walkEcma, which looks at the byte at its
 * position, has one piece consumed and goes on from the offset where that piece ended. Each piece
 * reaches the visitor through emit, and the pieces follow one another with no gap or overlap. The
 * one Step inside Walk is refilled for each of them, so a visitor that wants to keep it has to
 * copy it.
 */
#include "pendrel/check/language.h"

namespace {
constexpr int kEsc = 0x1B;
constexpr int kCsi = 0x9B;

bool within(int c, int low, int high) { return c >= low && c <= high; }
bool isDigit(int c) { return within(c, '0', '9'); }

struct Walk {
  const unsigned char* s;
  int n;
  StepVisitor visit;
  void* context;
  Step step;
};

// The command fields are not touched here, so in a text step they may still hold what the last
// command left; a visitor has to look at kind first.
void emit(Walk* w, StepKind kind, int offset, int length) {
  w->step.kind = kind;
  w->step.offset = offset;
  w->step.length = length;
  w->visit(&w->step, w->context);
}

// Has to run before a parser fills the step: the two counts are also the write positions in fields
// and parameters, whose old contents stay behind.
void beginCommand(Walk* w, CommandKind kind) {
  w->step.command = kind;
  w->step.introducer = 0;
  w->step.privateParameters = false;
  w->step.group = 0;
  w->step.final = 0;
  w->step.fieldCount = 0;
  w->step.parameterCount = 0;
  w->step.dataWanted = 0;
  w->step.dataPresent = 0;
}

// One value field from p: sign, digits, fraction. Returns where it ends.
int pclNumber(Walk* w, int p, PclField* f) {
  const unsigned char* s = w->s;
  f->textOffset = p;
  bool negative = false;
  if (p < w->n && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  int whole = 0, fraction = 0, scale = kPclUnit;
  // The test comes before the multiplication, so whole can overshoot once, from 99999 to at most
  // 999999, and is then cut to 100000. That keeps value just above 1000000000 at most, within a
  // 32-bit int. Further digits are still consumed.
  for (; p < w->n && isDigit(s[p]); p++)
    if (whole < kPclMaxWhole) whole = whole * 10 + (s[p] - '0');
  if (whole > kPclMaxWhole) whole = kPclMaxWhole;
  // For .16 scale drops to 1000 and then 100, giving 1000 + 600 = 1600. After the fourth digit
  // scale is 1 and later digits add nothing.
  if (p < w->n && s[p] == '.')
    for (p++; p < w->n && isDigit(s[p]); p++)
      if (scale > 1) fraction += (s[p] - '0') * (scale /= 10);
  f->textLength = p - f->textOffset;
  f->written = f->textLength > 0;
  int value = whole * kPclUnit + fraction;
  f->value = negative ? -value : value;
  return p;
}

// ESC at start, a parameterised character after it. Returns the end.
int pclParameterised(Walk* w, int start) {
  const unsigned char* s = w->s;
  Step* st = &w->step;
  beginCommand(w, CommandKind::kPclParameterised);
  st->introducer = s[start + 1];
  int p = start + 2;
  if (p < w->n && within(s[p], 0x60, 0x7E)) st->group = s[p++];
  for (;;) {
    PclField f;
    p = pclNumber(w, p, &f);
    if (p >= w->n) {
      emit(w, StepKind::kCutShort, start, w->n - start);
      return w->n;
    }
    int letter = s[p];
    bool parameter = within(letter, 0x60, 0x7E), terminator = within(letter, 0x40, 0x5E);
    // A byte that is no letter is not consumed, and the caller starts the next piece there: ESC
    // (s1.2.3V breaks at the second point.
    if (!parameter && !terminator) {
      emit(w, StepKind::kCutShort, start, p - start);
      return p;
    }
    f.letter = letter;
    p++;
    // A field past the limit is missing from the step only; f still decides below how much data to
    // skip.
    if (st->fieldCount < kMaxStepItems) st->fields[st->fieldCount++] = f;
    if (letter == 'W' || letter == 'w') {
      // That many bytes of data, whatever they hold.
      int wanted = f.value > 0 ? f.value / kPclUnit : 0;
      if (w->n - p < wanted) {
        st->dataWanted = wanted;
        st->dataPresent = w->n - p;
        emit(w, StepKind::kDataShort, start, w->n - start);
        return w->n;
      }
      // A lower-case w does not end the command, so after its data the loop reads the next field,
      // as in ESC *b2w, two bytes, 1V.
      p += wanted;
    }
    if (terminator) {
      st->final = letter;
      emit(w, StepKind::kCommand, start, p - start);
      return p;
    }
  }
}

void walkPcl(Walk* w) {
  const unsigned char* s = w->s;
  int i = 0;
  while (i < w->n) {
    if (s[i] != kEsc) {
      int j = i;
      while (j < w->n && s[j] != kEsc) j++;
      emit(w, StepKind::kText, i, j - i);
      i = j;
      continue;
    }
    // -1 lies outside both ranges, so an ESC that ends the string reaches the last branch.
    int c = i + 1 < w->n ? s[i + 1] : -1;
    if (within(c, 0x30, 0x7E)) {
      beginCommand(w, CommandKind::kPclTwoCharacter);
      w->step.final = c;
      emit(w, StepKind::kCommand, i, 2);
      i += 2;
    } else if (within(c, 0x21, 0x2F)) {
      i = pclParameterised(w, i);
    } else {
      emit(w, StepKind::kCutShort, i, 1);  // the next byte starts what follows
      i++;
    }
  }
}

// A control sequence whose parameters begin at p (after 0x9B or ESC [).
int controlSequence(Walk* w, int start, int p) {
  const unsigned char* s = w->s;
  Step* st = &w->step;
  beginCommand(w, CommandKind::kControlSequence);
  bool inNumber = false;
  int number = 0;
  auto endParameter = [&] {
    if (st->parameterCount < kMaxStepItems)
      st->parameters[st->parameterCount++] = inNumber ? number : -1;
    inNumber = false;
    number = 0;
  };
  int first = p;
  st->privateParameters = p < w->n && within(s[p], 0x3C, 0x3F);
  for (; p < w->n && within(s[p], 0x30, 0x3F); p++) {
    if (isDigit(s[p])) {
      if (number < kPclMaxWhole) number = number * 10 + (s[p] - '0');
      inNumber = true;
    } else if (s[p] == ';') {
      endParameter();
    }
  }
  // No parameter bytes at all give no parameter, while a lone ';' gives two left out, one at the
  // semicolon and one here.
  if (p > first) endParameter();
  if (p < w->n && within(s[p], 0x20, 0x2F)) st->introducer = s[p];
  while (p < w->n && within(s[p], 0x20, 0x2F)) p++;
  if (p >= w->n) {
    emit(w, StepKind::kCutShort, start, w->n - start);
    return w->n;
  }
  if (!within(s[p], 0x40, 0x7E)) {
    emit(w, StepKind::kCutShort, start, p - start);
    return p;
  }
  st->final = s[p];
  emit(w, StepKind::kCommand, start, p + 1 - start);
  return p + 1;
}

// ESC at start with a byte after it. Returns the end.
int ecmaEscape(Walk* w, int start) {
  const unsigned char* s = w->s;
  int c = s[start + 1];
  // Tested ahead of the ranges below, since '[' is 0x5B and would otherwise pass as an Fe escape.
  if (c == '[') return controlSequence(w, start, start + 2);
  if (within(c, 0x20, 0x2F)) {
    beginCommand(w, CommandKind::kEscapeIntermediate);
    w->step.introducer = c;
    int p = start + 1;
    while (p < w->n && within(s[p], 0x20, 0x2F)) p++;
    if (p >= w->n) {
      emit(w, StepKind::kCutShort, start, w->n - start);
      return w->n;
    }
    if (!within(s[p], 0x30, 0x7E)) {
      emit(w, StepKind::kCutShort, start, p - start);
      return p;
    }
    w->step.final = s[p];
    emit(w, StepKind::kCommand, start, p + 1 - start);
    return p + 1;
  }
  CommandKind kind;
  if (within(c, 0x30, 0x3F))
    kind = CommandKind::kEscapeFp;
  else if (within(c, 0x40, 0x5F))
    kind = CommandKind::kEscapeFe;
  else if (within(c, 0x60, 0x7E))
    kind = CommandKind::kEscapeFs;
  else {
    emit(w, StepKind::kCutShort, start, 1);
    return start + 1;
  }
  beginCommand(w, kind);
  w->step.final = c;
  emit(w, StepKind::kCommand, start, 2);
  return start + 2;
}

void walkEcma(Walk* w) {
  const unsigned char* s = w->s;
  int i = 0;
  while (i < w->n) {
    int c = s[i];
    if (c == kEsc) {
      if (i + 1 >= w->n) {
        emit(w, StepKind::kCutShort, i, 1);
        i++;
      } else {
        i = ecmaEscape(w, i);
      }
    } else if (c == kCsi) {
      i = controlSequence(w, i, i + 1);
    } else if (within(c, 0x80, 0x9F)) {
      beginCommand(w, CommandKind::kC1);
      w->step.final = c;
      emit(w, StepKind::kCommand, i, 1);
      i++;
    } else {
      // The byte at i has failed the tests above, so j moves at least one byte and the loop
      // advances.
      int j = i;
      while (j < w->n && s[j] != kEsc && !within(s[j], 0x80, 0x9F)) j++;
      emit(w, StepKind::kText, i, j - i);
      i = j;
    }
  }
}
}  // namespace

void walkPrinterString(PrinterFamily family, const unsigned char* bytes, int n, StepVisitor visit,
                       void* context) {
  Walk w;
  w.s = bytes;
  w.n = n;
  w.visit = visit;
  w.context = context;
  if (family == PrinterFamily::kHp)
    walkPcl(&w);
  else
    walkEcma(&w);
}
