#include "pendrel/check/check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/text_form.h"

namespace {
constexpr int kQuotedBytes = 32;  // a longer piece is quoted up to here
constexpr int kNameKept = kCheckNameKept;
constexpr int kFirstWidth = 0x20, kLastWidth = 0x7E;

static_assert(sizeof(Check::seen) / sizeof(Check::seen[0]) == kPrfMaxFonts, "a Seen per font");

TextForm shown(const Check* c) { return shownForm(c->family == PrinterFamily::kCanon); }

// What a finding is about, for its place.
enum class Subject { kFile, kFont, kEntry };

struct Where {
  Check* check;
  Subject subject;
  int index;
  const char* name;
  std::size_t nameLength;
  TextPlace place;
};

// A finding's text, built in pieces.
struct Text {
  char buf[2048];
  std::size_t length;
};

void add(Text* t, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add(Text* t, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(t->buf + t->length, sizeof t->buf - t->length, format, ap);
  va_end(ap);
  if (n > 0) t->length += (std::size_t)n;
  if (t->length >= sizeof t->buf) t->length = sizeof t->buf - 1;
}

// Text as it is, without a format: the pieces every finding has.
void append(Text* t, const char* text) {
  std::size_t n = std::strlen(text), room = sizeof t->buf - 1 - t->length;
  if (n > room) n = room;
  std::memcpy(t->buf + t->length, text, n);
  t->length += n;
  t->buf[t->length] = '\0';
}

// Bytes in quotes, in their text form; a long run is cut and marked.
void addQuoted(Text* t, const Where* w, const unsigned char* bytes, int n) {
  int quoted = n < kQuotedBytes ? n : kQuotedBytes;
  append(t, "\"");
  t->length += textFormOf(t->buf + t->length, sizeof t->buf - t->length, bytes,
                          (std::size_t)quoted, shown(w->check));
  append(t, quoted < n ? "\"..." : "\"");
}

void warn(const Where* w, const Text* t) {
  Check* c = w->check;
  c->warnings++;
  if (c->source == CheckSource::kPrt) {
    reportWarningAt(c->file, w->place, t->buf);
  } else if (w->subject == Subject::kFile) {
    consolePrintf("%s: warning: %s\n", c->file, t->buf);
  } else {
    char name[4 * kNameKept + 1];
    textFormOf(name, sizeof name, (const unsigned char*)w->name, w->nameLength, shown(c));
    consolePrintf("%s: %s %d (%s): warning: %s\n", c->file,
                  w->subject == Subject::kFont ? "font" : "entry", w->index, name, t->buf);
  }
}

// The first control byte of a commentary or name, with its offset.
void controlBytes(const Where* w, const char* what, const char* text, std::size_t n,
                  bool lineEndsAllowed) {
  for (std::size_t i = 0; i < n; i++) {
    unsigned char c = (unsigned char)text[i];
    if (!textFormEscapes(c, shown(w->check))) continue;
    if (lineEndsAllowed && (c == '\r' || c == '\n' || c == '\t')) continue;
    char form[kTextFormMax + 1];
    form[textFormOfByte(form, c, shown(w->check))] = '\0';
    Text t{};
    add(&t, "%s holds the control byte %s at offset %zu", what, form, i);
    warn(w, &t);
    return;
  }
}

// The fields of ESC ( s that a font is held to, by their letters.
const char kFontLetters[] = "VHPSB";
enum { kHeight, kPitch, kSpacing, kStyle, kWeight, kFontFields };

// What a walk over a select or attribute string sees and keeps.
struct StringWalk {
  const Where* where;
  const char* what;
  const unsigned char* bytes;
  bool has[kFontFields];
  PclField last[kFontFields];  // where a field stands twice, the last counts
};

// The field of the select string, or nullptr when it has none.
const PclField* fontField(const StringWalk* sw, int k) {
  return sw->has[k] ? &sw->last[k] : nullptr;
}

int upper(int letter) { return letter >= 0x60 ? letter - 0x20 : letter; }

// HP commands whose sample would change the page: reset, margins,
// orientation, page size, paper source, motion indexes, a job's end.
bool changesPage(const Step* s) {
  if (s->command == CommandKind::kPclTwoCharacter) return s->final == 'E' || s->final == '9';
  if (s->command != CommandKind::kPclParameterised) return false;
  for (int i = 0; i < s->fieldCount; i++) {
    int l = upper(s->fields[i].letter);
    if (s->introducer == '%' && l == 'X') return true;
    if (s->introducer != '&') continue;
    if (s->group == 'l' && std::strchr("AOEFDCHL", l)) return true;
    if (s->group == 'a' && (l == 'L' || l == 'M')) return true;
    if (s->group == 'k' && l == 'H') return true;
  }
  return false;
}

void keepFontFields(StringWalk* sw, const Step* s) {
  if (s->command != CommandKind::kPclParameterised || s->introducer != '(' || s->group != 's')
    return;
  for (int i = 0; i < s->fieldCount; i++) {
    const char* at = std::strchr(kFontLetters, upper(s->fields[i].letter));
    if (!at) continue;
    sw->has[at - kFontLetters] = true;
    sw->last[at - kFontLetters] = s->fields[i];
  }
}

void visitStep(const Step* s, void* context) {
  StringWalk* sw = (StringWalk*)context;
  const unsigned char* at = sw->bytes + s->offset;
  Text t{};
  append(&t, sw->what);
  append(&t, ": ");
  switch (s->kind) {
    case StepKind::kCommand:
      if (sw->where->check->family != PrinterFamily::kHp) return;
      keepFontFields(sw, s);
      if (!changesPage(s)) return;
      addQuoted(&t, sw->where, at, s->length);
      add(&t, " at offset %d changes the page", s->offset);
      break;
    case StepKind::kText:
      addQuoted(&t, sw->where, at, s->length);
      add(&t, " at offset %d is not a printer command", s->offset);
      break;
    case StepKind::kCutShort:
      addQuoted(&t, sw->where, at, s->length);
      add(&t, " at offset %d is a command cut short", s->offset);
      break;
    case StepKind::kDataShort:
      addQuoted(&t, sw->where, at, s->length - s->dataPresent);
      add(&t, " at offset %d announces %d bytes of data, the string holds %d", s->offset,
          s->dataWanted, s->dataPresent);
      break;
  }
  warn(sw->where, &t);
}

void walkString(StringWalk* sw, const char* what, const Where* where, const std::uint8_t* counted) {
  *sw = StringWalk{};
  sw->where = where;
  sw->what = what;
  sw->bytes = counted + 1;
  walkPrinterString(where->check->family, counted + 1, counted[0], visitStep, sw);
}

// A field's number as written; an empty field counts as 0.
void addNumber(Text* t, const StringWalk* sw, const PclField* f) {
  if (f->written)
    add(t, "%.*s", f->textLength, (const char*)sw->bytes + f->textOffset);
  else
    add(t, "0");
}

// Rounded to the nearest whole, halves away from zero.
long long nearest(long long numerator, long long denominator) {
  long long twice = 2 * numerator + (numerator < 0 ? -denominator : denominator);
  return twice / (2 * denominator);
}

// What the select string asks for against the font's own fields.
void fontFields(const StringWalk* sw, const CheckFont* f) {
  const Where* w = sw->where;
  if (const PclField* v = fontField(sw, kHeight)) {
    // points x 300 / 72 dots, held to within one dot
    long long dots = nearest((long long)v->value * 300, 72LL * kPclUnit);
    if (dots - f->height > 1 || f->height - dots > 1) {
      Text t{};
      add(&t, "select string asks for ");
      addNumber(&t, sw, v);
      add(&t, " points (%lld dots), the height is %d", dots, f->height);
      warn(w, &t);
    }
  }
  if (const PclField* h = fontField(sw, kPitch); h && f->pitch >= 1 && h->value > 0) {
    long long dots = nearest(300LL * kPclUnit, h->value);
    if (dots != f->pitch) {
      Text t{};
      add(&t, "select string asks for ");
      addNumber(&t, sw, h);
      add(&t, " characters per inch (pitch %lld), the pitch is %d", dots, f->pitch);
      warn(w, &t);
    }
  }
  if (const PclField* p = fontField(sw, kSpacing)) {
    Text t{};
    if (p->value == 0 && f->hasWidths)
      add(&t, "select string asks for fixed spacing, the font has a width table");
    else if (p->value == kPclUnit && !f->hasWidths)
      add(&t, "select string asks for proportional spacing, the font has no width table");
    if (t.length) warn(w, &t);
  }
  const PclField* style = fontField(sw, kStyle);
  if (style && style->value != 0 && f->style == 0) {
    Text t{};
    add(&t, "select string asks for italic, the style is %d", f->style);
    warn(w, &t);
  }
  const PclField* weight = fontField(sw, kWeight);
  if (weight && weight->value >= 3 * kPclUnit && (f->style == 0 || f->style == 1)) {
    Text t{};
    add(&t, "select string asks for bold, the style is %d", f->style);
    warn(w, &t);
  }
}

void widthTable(const Where* w, const std::int16_t* widths) {
  int bad = 0, first = -1;
  bool allEqual = true;
  for (int c = kFirstWidth; c <= kLastWidth; c++) {
    if (widths[c] <= 0 && bad++ == 0) first = c;
    if (widths[c] != widths[kFirstWidth]) allEqual = false;
  }
  Text t{};
  if (bad) {
    add(&t, "width table gives %d for byte %d", widths[first], first);
    if (bad > 1) add(&t, " and 0 or less for %d more of bytes 32 to 126", bad - 1);
  } else if (allEqual) {
    add(&t, "width table gives %d for each byte of 32 to 126, as a fixed pitch would",
        widths[kFirstWidth]);
  }
  if (t.length) warn(w, &t);
}

std::size_t kept(std::size_t n) { return n < (std::size_t)kNameKept ? n : (std::size_t)kNameKept; }

void compareWidths(const Where* w, const CheckFont* f) {
  char name[4 * kNameKept + 1];
  textFormOf(name, sizeof name, (const unsigned char*)f->name, kept(f->nameLength),
             shown(w->check));
  Text t{};
  if (w->check->widths->compare(w->check->widths->context, w->check->family, f, name, t.buf,
                                sizeof t.buf))
    warn(w, &t);
}

bool sameCounted(const std::uint8_t* a, const std::uint8_t* b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

}  // namespace

CheckFont checkFontOf(const DescFont& f, std::int16_t* widths) {
  CheckFont font{};
  font.name = (const char*)f.name.bytes;
  font.nameLength = f.name.length;
  font.height = f.height;
  font.style = f.style;
  font.pitch = f.pitch;
  font.hasWidths = f.pitch <= 0;
  font.widthEntries = f.widthEntries;
  if (font.hasWidths) {
    for (int c = 0; c < kWidthEntries; c++) widths[c] = descWidth(f, c);
    font.widths = widths;
  }
  font.selectString = f.select;
  return font;
}

CheckEntry checkEntryOf(const DescEntry& e) {
  CheckEntry entry{};
  entry.name = (const char*)e.name.bytes;
  entry.nameLength = e.name.length;
  entry.attrString = e.attr;
  return entry;
}

void checkBegin(Check* c, const char* fileName, PrinterFamily family, CheckSource source,
                const WidthComparison* widths) {
  c->file = fileName;
  c->family = family;
  c->source = source;
  c->widths = widths;
  c->errors = c->warnings = 0;
  c->fonts = c->entries = 0;
}

void checkCommentary(Check* c, const char* text, std::size_t length, TextPlace place) {
  Where w{c, Subject::kFile, 0, nullptr, 0, place};
  controlBytes(&w, "commentary", text, length, true);
}

void checkRawString(Check* c, PrtString which, const char* raw, std::size_t length,
                    TextPlace quote) {
  Where w{c, Subject::kFile, 0, nullptr, 0, quote};
  OddEscape escape;
  for (std::size_t from = 0; findOddEscape(raw, length, &from, &escape);) {
    Text t{};
    t.length = oddEscapeFinding(t.buf, sizeof t.buf, which, raw, escape, shown(c));
    warn(&w, &t);
  }
}

void checkFont(Check* c, const CheckFont* f) {
  int index = c->fonts++;
  Where atName{c, Subject::kFont, index, f->name, f->nameLength, f->namePlace};
  Where atSelect = atName, atWidths = atName;
  atSelect.place = f->selectPlace;
  atWidths.place = f->widthsPlace;

  controlBytes(&atName, "name", f->name, f->nameLength, false);
  int remembered = index < kPrfMaxFonts ? index : kPrfMaxFonts;
  for (int i = 0; i < remembered; i++) {
    const Check::Seen* s = &c->seen[i];
    if (s->nameLength == f->nameLength && std::memcmp(s->name, f->name, kept(f->nameLength)) == 0) {
      Text t{};
      add(&t, "name ");
      addQuoted(&t, &atName, (const unsigned char*)f->name, (int)kept(f->nameLength));
      add(&t, " already used by font %d", i);
      warn(&atName, &t);
      break;
    }
  }

  StringWalk sw;
  walkString(&sw, "select string", &atSelect, f->selectString);
  if (c->family == PrinterFamily::kHp) fontFields(&sw, f);
  for (int i = 0; i < remembered; i++) {
    if (sameCounted(c->seen[i].selectString, f->selectString)) {
      Text t{};
      add(&t, "select string already used by font %d", i);
      warn(&atSelect, &t);
      break;
    }
  }
  if (f->hasWidths) widthTable(&atWidths, f->widths);
  if (f->hasWidths && c->widths) compareWidths(&atWidths, f);

  if (index < kPrfMaxFonts) {
    Check::Seen* s = &c->seen[index];
    s->nameLength = f->nameLength;
    std::memcpy(s->name, f->name, kept(f->nameLength));
    std::memcpy(s->selectString, f->selectString, 1 + (std::size_t)f->selectString[0]);
  }
}

void checkEntry(Check* c, const CheckEntry* e) {
  Where atName{c, Subject::kEntry, c->entries++, e->name, e->nameLength, e->namePlace};
  Where atString = atName;
  atString.place = e->attrPlace;
  controlBytes(&atName, "name", e->name, e->nameLength, false);
  StringWalk sw;
  walkString(&sw, "attribute string", &atString, e->attrString);
}

void checkCountError(Check* c) { c->errors++; }

int checkEnd(Check* c) {
  if (c->errors == 0 && c->warnings == 0) {
    consolePrintf("no problems found\n");
    return 0;
  }
  consolePrintf("%d error%s, %d warning%s\n", c->errors, c->errors == 1 ? "" : "s",
                c->warnings, c->warnings == 1 ? "" : "s");
  return 1;
}
