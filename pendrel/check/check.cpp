#include "pendrel/check/check.h"

#include <cstdarg>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/message.h"
#include "pendrel/prf/prf_to_prt.h"
#include "pendrel/prf/prt_parse.h"
#include "pendrel/prf/reader.h"
#include "pendrel/prf/text_form.h"

namespace {
constexpr int kQuotedBytes = 32;  // a longer piece is quoted up to here
constexpr int kNameKept = kCheckNameKept;
constexpr int kFirstWidth = 0x20, kLastWidth = 0x7E;
constexpr std::size_t kControlBytesListed = 48;  // of one item; the rest are counted

static_assert(sizeof(Check::seen) / sizeof(Check::seen[0]) == kPrfMaxFonts, "a Seen per font");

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

// Bytes in quotes, in their text form; a long run is cut and marked.
void addQuoted(Message* t, const unsigned char* bytes, int n) {
  int quoted = n < kQuotedBytes ? n : kQuotedBytes;
  messageAppend(t, "\"");
  t->length += textFormOf(t->text + t->length, sizeof t->text - t->length, bytes,
                          (std::size_t)quoted, TextForm::kShown);
  messageAppend(t, quoted < n ? "\"..." : "\"");
}

void warn(const Where* w, const Message* t) {
  Check* c = w->check;
  c->warnings++;
  if (c->source == CheckSource::kPrt) {
    reportWarningAt(c->file, w->place, t->text);
    return;
  }
  PrfItem item{nullptr, w->index, (const unsigned char*)w->name, w->nameLength};
  if (w->subject != Subject::kFile) item.kind = w->subject == Subject::kFont ? "font" : "entry";
  reportPrfWarning(c->file, item, t->text);
}

// The control bytes of a commentary or name, each with its offset, in one
// finding; a commentary's line ends and TABs are its own.
void controlBytes(const Where* w, const char* what, const char* text, std::size_t n,
                  bool lineEndsAllowed) {
  std::size_t found = 0;
  Message t{};
  for (std::size_t i = 0; i < n; i++) {
    unsigned char c = (unsigned char)text[i];
    if ((c >= 0x20 && c < 0x7F) || !textFormEscapes(c, TextForm::kShown)) continue;
    if (lineEndsAllowed && (c == '\r' || c == '\n' || c == '\t')) continue;
    if (++found > kControlBytesListed) continue;
    char form[kTextFormMax + 1];
    form[textFormOfByte(form, c, TextForm::kShown)] = '\0';
    messageAdd(&t, "%s%s at offset %zu", found > 1 ? ", " : "", form, i);
  }
  if (found == 0) return;
  Message finding{};
  if (found == 1) {
    messageAdd(&finding, "%s holds the control byte %s", what, t.text);
  } else {
    messageAdd(&finding, "%s holds control bytes %s", what, t.text);
    if (found > kControlBytesListed)
      messageAdd(&finding, " and %zu more", found - kControlBytesListed);
  }
  warn(w, &finding);
}

// The fields of ESC ( s that a font is held to, by their letters V, H, P,
// S and B.
enum { kHeight, kPitch, kSpacing, kStyle, kWeight, kFontFields };

// What an ECMA-48 select string leaves in force: the renditions of SGR
// (bold 1, italic 3, proportional spacing 26), and the last size (GSS)
// and character spacing (SHS) it sets.
struct EcmaFont {
  bool bold, italic, proportional;
  bool hasSize, hasSpacing;
  int size, spacing;
};

// What a walk over a select or attribute string sees and keeps.
struct StringWalk {
  const Where* where;
  const char* what;
  const unsigned char* bytes;
  bool has[kFontFields];
  PclField last[kFontFields];  // where a field stands twice, the last counts
  EcmaFont ecma;
};

// The field of the select string, or nullptr when it has none.
const PclField* fontField(const StringWalk* sw, int k) {
  return sw->has[k] ? &sw->last[k] : nullptr;
}

// A PCL parameter letter is lower case when another field follows and upper case when it ends the
// command, so v and V name the same field: 0x76 becomes 0x56.
int upper(int letter) { return letter >= 0x60 ? letter - 0x20 : letter; }

// HP commands whose sample would change the page: reset, margins,
// orientation, page size, paper source, motion indexes, a job's end.
bool changesPage(const Step* s) {
  if (s->command == CommandKind::kPclTwoCharacter) return s->final == 'E' || s->final == '9';
  if (s->command != CommandKind::kPclParameterised) return false;
  for (int i = 0; i < s->fieldCount; i++) {
    int l = upper(s->fields[i].letter);
    // X under % is the universal exit, as in ESC %-12345X. The other parameterised commands tested
    // here start with ESC &, and one matching field among several is enough.
    if (s->introducer == '%' && l == 'X') return true;
    if (s->introducer != '&') continue;
    if (s->group == 'l' && std::strchr("AOEFDCHL", l)) return true;
    if (s->group == 'a' && (l == 'L' || l == 'M')) return true;
    if (s->group == 'k' && l == 'H') return true;
  }
  return false;
}

// Which of the fields a letter is, or -1.
int fontLetter(int letter) {
  switch (letter) {
    case 'V': return kHeight;
    case 'H': return kPitch;
    case 'P': return kSpacing;
    case 'S': return kStyle;
    case 'B': return kWeight;
    default: return -1;
  }
}

void keepFontFields(StringWalk* sw, const Step* s) {
  if (s->command != CommandKind::kPclParameterised || s->introducer != '(' || s->group != 's')
    return;
  for (int i = 0; i < s->fieldCount; i++) {
    int k = fontLetter(upper(s->fields[i].letter));
    if (k < 0) continue;
    sw->has[k] = true;
    sw->last[k] = s->fields[i];
  }
}

// A control sequence's parameter i, a left-out one as 0.
int parameter(const Step* s, int i) {
  return i < s->parameterCount && s->parameters[i] >= 0 ? s->parameters[i] : 0;
}

void keepEcmaFont(StringWalk* sw, const Step* s) {
  if (s->command != CommandKind::kControlSequence || s->privateParameters) return;
  EcmaFont& e = sw->ecma;
  if (s->introducer == 0 && s->final == 'm') {
    for (int i = 0; i < (s->parameterCount ? s->parameterCount : 1); i++) {
      switch (parameter(s, i)) {
        case 0: e.bold = e.italic = e.proportional = false; break;
        case 1: e.bold = true; break;
        case 3: e.italic = true; break;
        case 22: e.bold = false; break;
        case 23: e.italic = false; break;
        case 26: e.proportional = true; break;
        case 50: e.proportional = false; break;
      }
    }
  } else if (s->introducer == ' ' && s->final == 'C') {
    e.hasSize = true;
    e.size = parameter(s, 0);
  } else if (s->introducer == ' ' && s->final == 'K') {
    e.hasSpacing = true;
    e.spacing = parameter(s, 0);
  }
}

// " at offset N" and what follows it: the ends of the findings in a string.
void appendOffset(Message* t, int offset, const char* what) {
  messageAppend(t, " at offset ");
  messageAppendDecimal(t, offset);
  messageAppend(t, what);
}

void visitStep(const Step* s, void* context) {
  StringWalk* sw = (StringWalk*)context;
  const unsigned char* at = sw->bytes + s->offset;
  if (s->kind == StepKind::kCommand) {
    if (sw->where->check->family != PrinterFamily::kHp) return keepEcmaFont(sw, s);
    keepFontFields(sw, s);
    if (!changesPage(s)) return;
  }
  Message t{};
  messageAppend(&t, sw->what);
  messageAppend(&t, ": ");
  switch (s->kind) {
    case StepKind::kCommand:
      addQuoted(&t, at, s->length);
      appendOffset(&t, s->offset, " changes the page");
      break;
    case StepKind::kText:
      addQuoted(&t, at, s->length);
      appendOffset(&t, s->offset, " is not a printer command");
      break;
    case StepKind::kCutShort:
      addQuoted(&t, at, s->length);
      appendOffset(&t, s->offset, " is a command cut short");
      break;
    case StepKind::kDataShort:
      addQuoted(&t, at, s->length - s->dataPresent);
      messageAdd(&t, " at offset %d announces %d bytes of data, the string holds %d", s->offset,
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
void addNumber(Message* t, const StringWalk* sw, const PclField* f) {
  if (f->written)
    messageAppendBytes(t, (const char*)sw->bytes + f->textOffset, (std::size_t)f->textLength);
  else
    messageAdd(t, "0");
}

// Rounded to the nearest whole, halves away from zero.
long long nearest(long long numerator, long long denominator) {
  // Doubling keeps the added half whole: 2100/72 gives (4200 + 72) / 144 = 29, and -5/2 gives (-10
  // - 2) / 4 = -3. The denominator must be positive.
  long long twice = 2 * numerator + (numerator < 0 ? -denominator : denominator);
  return twice / (2 * denominator);
}

// A finding in one piece.
void say(const Where* w, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say(const Where* w, const char* format, ...) {
  Message t{};
  va_list ap;
  va_start(ap, format);
  messageAddV(&t, format, ap);
  va_end(ap);
  warn(w, &t);
}

// "select string asks for WHAT, the style is N".
void sayStyle(const Where* w, const char* what, int style) {
  Message t{};
  messageAppend(&t, "select string asks for ");
  messageAppend(&t, what);
  messageAppend(&t, ", the style is ");
  messageAppendDecimal(&t, style);
  warn(w, &t);
}

// What the string asks for in spacing, slant and weight against the
// font's width table and style (1 italic, 2 and up bold), in either
// language: each flag tells whether the string says so (and, for the
// spacing, whether it says anything).
void styleFindings(const Where* w, const CheckFont* f, bool saysSpacing, bool proportional,
                   bool italic, bool upright, bool bold, bool medium) {
  if (saysSpacing && !proportional && f->hasWidths)
    say(w, "select string asks for fixed spacing, the font has a width table");
  if (saysSpacing && proportional && !f->hasWidths)
    say(w, "select string asks for proportional spacing, the font has no width table");
  if (italic) sayStyle(w, "italic", f->style);
  if (upright) sayStyle(w, "upright", f->style);
  if (bold) sayStyle(w, "bold", f->style);
  if (medium) sayStyle(w, "medium weight", f->style);
}

// What an HP select string asks for against the font's own fields.
void hpFontFields(const StringWalk* sw, const CheckFont* f) {
  const Where* w = sw->where;
  if (const PclField* v = fontField(sw, kHeight)) {
    // points x 300 / 72 dots, held to within one dot
    long long dots = nearest((long long)v->value * 300, 72LL * kPclUnit);
    if (dots - f->height > 1 || f->height - dots > 1) {
      Message t{};
      messageAppend(&t, "select string asks for ");
      addNumber(&t, sw, v);
      messageAppend(&t, " points (");
      messageAppendDecimal(&t, dots);
      messageAppend(&t, " dots), the height is ");
      messageAppendDecimal(&t, f->height);
      warn(w, &t);
    }
  }
  if (const PclField* h = fontField(sw, kPitch); h && f->pitch >= 1 && h->value > 0) {
    long long dots = nearest(300LL * kPclUnit, h->value);
    if (dots != f->pitch) {
      Message t{};
      messageAdd(&t, "select string asks for ");
      addNumber(&t, sw, h);
      messageAdd(&t, " characters per inch (pitch %lld), the pitch is %d", dots, f->pitch);
      warn(w, &t);
    }
  }
  const PclField* p = fontField(sw, kSpacing);
  bool saysSpacing = p && (p->value == 0 || p->value == kPclUnit);
  const PclField* style = fontField(sw, kStyle);
  const PclField* weight = fontField(sw, kWeight);
  bool slanted = style && style->value != 0;
  bool heavy = weight && weight->value >= 3 * kPclUnit;
  styleFindings(w, f, saysSpacing, p && p->value == kPclUnit, slanted && f->style == 0,
                !slanted && f->style == 1, heavy && f->style <= 1, !heavy && f->style >= 2);
}

// The character spacings of SHS in ECMA-48: characters per inch, and the
// pitch in dots (the nearest, and the other one a font may round to).
struct Spacing {
  const char* cpi;
  int pitch, otherPitch;
};
constexpr Spacing kSpacings[] = {{"10", 30, 30}, {"12", 25, 25}, {"15", 20, 20}, {"6", 50, 50},
                                 {"3", 100, 100}, {"4.5", 67, 66}, {"4", 75, 75}};
constexpr int kSpacingCount = (int)(sizeof kSpacings / sizeof kSpacings[0]);

// What an ECMA-48 select string asks for against the font's own fields.
void ecmaFontFields(const StringWalk* sw, const CheckFont* f) {
  const Where* w = sw->where;
  const EcmaFont& e = sw->ecma;
  if (e.hasSize && e.size != f->height)
    say(w, "select string asks for a size of %d dots, the height is %d", e.size, f->height);
  if (e.hasSpacing && (e.spacing < 0 || e.spacing >= kSpacingCount)) {
    say(w, "select string asks for character spacing %d, which is none of ECMA-48's 0 to %d",
        e.spacing, kSpacingCount - 1);
  } else if (e.hasSpacing && f->pitch >= 1) {
    const Spacing& sp = kSpacings[e.spacing];
    if (f->pitch != sp.pitch && f->pitch != sp.otherPitch)
      say(w, "select string asks for %s characters per inch (pitch %d), the pitch is %d", sp.cpi,
          sp.pitch, f->pitch);
  }
  styleFindings(w, f, true, e.proportional, e.italic && f->style != 1,
                !e.italic && f->style == 1, e.bold && f->style <= 1, !e.bold && f->style >= 2);
}

void widthTable(const Where* w, const std::int16_t* widths, int height) {
  int bad = 0, first = -1;
  bool allEqual = true;
  for (int c = kFirstWidth; c <= kLastWidth; c++) {
    if (widths[c] <= 0 && bad++ == 0) first = c;
    if (widths[c] != widths[kFirstWidth]) allEqual = false;
  }
  Message t{};
  if (bad) {
    messageAdd(&t, "width table gives %d for byte %d", widths[first], first);
    if (bad > 1) messageAdd(&t, " and 0 or less for %d more of bytes 32 to 126", bad - 1);
  } else if (allEqual) {
    messageAdd(&t, "width table gives %d for each byte of 32 to 126, as a fixed pitch would",
               widths[kFirstWidth]);
  }
  if (t.length) warn(w, &t);
  // No glyph is wider than two ems; the control bytes' entries go unused.
  if (height == 0) return;
  for (int c = kFirstWidth; c <= 0xFF; c++) {
    if (c > kLastWidth && c < 0xA0) continue;
    if (widths[c] > 2 * height) {
      Message t{};
      messageAppend(&t, "width table gives ");
      messageAppendDecimal(&t, widths[c]);
      messageAppend(&t, " for byte ");
      messageAppendDecimal(&t, c);
      messageAppend(&t, ", more than twice the height ");
      messageAppendDecimal(&t, height);
      warn(w, &t);
      return;
    }
  }
}

std::size_t kept(std::size_t n) { return n < (std::size_t)kNameKept ? n : (std::size_t)kNameKept; }

void compareWidths(const Where* w, const CheckFont* f) {
  char name[4 * kNameKept + 1];
  textFormOf(name, sizeof name, (const unsigned char*)f->name, kept(f->nameLength),
             TextForm::kShown);
  Message t{};
  if (w->check->widths->compare(w->check->widths->context, w->check->family, f, name, t.text,
                                sizeof t.text)) {
    t.length = std::strlen(t.text);
    warn(w, &t);
  }
}

// The counts must agree before memcmp may read a[0] bytes of both. Two empty strings count as the
// same.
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
    prfWordsAt(widths, f.widths, f.widthEntries);
    for (int c = f.widthEntries; c < kWidthEntries; c++) widths[c] = 0;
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
    Message t{};
    t.length = oddEscapeFinding(t.text, sizeof t.text, which, raw, escape, TextForm::kShown);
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
      Message t{};
      messageAdd(&t, "name ");
      addQuoted(&t, (const unsigned char*)f->name, (int)kept(f->nameLength));
      messageAdd(&t, " already used by font %d", i);
      warn(&atName, &t);
      break;
    }
  }

  StringWalk sw;
  walkString(&sw, "select string", &atSelect, f->selectString);
  if (c->family == PrinterFamily::kHp)
    hpFontFields(&sw, f);
  else
    ecmaFontFields(&sw, f);
  for (int i = 0; i < remembered; i++) {
    if (sameCounted(c->seen[i].selectString, f->selectString)) {
      Message t{};
      messageAdd(&t, "select string already used by font %d", i);
      warn(&atSelect, &t);
      break;
    }
  }
  if (f->hasWidths) widthTable(&atWidths, f->widths, f->height);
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

void checkUnreadText(Check* c, TextPlace place) {
  Where w{c, Subject::kFile, 0, nullptr, 0, place};
  say(&w, "%s", kUnreadTextWarning);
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
