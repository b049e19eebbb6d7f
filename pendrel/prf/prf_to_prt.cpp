#include "pendrel/prf/prf_to_prt.h"

#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/decimal.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/message.h"
#include "pendrel/prf/reader.h"
#include "pendrel/prf/scan.h"
#include "pendrel/prf/text_form.h"
#include "pendrel/prf/width_text.h"

namespace {
// A number as "%d" writes it.
void putDecimal(Sink* out, int value) {
  unsigned char* q = sinkSpace(out, 12);
  if (q) sinkTake(out, (std::size_t)((unsigned char*)putDecimalText((char*)q, value) - q));
}

// The fields of a record line, each a blank and its value, in one room.
template <std::size_t kCount>
void putFields(Sink* out, const int (&values)[kCount]) {
  char* start = (char*)sinkSpace(out, 13 * kCount);
  if (!start) return;
  char* q = start;
  for (int value : values) {
    *q = ' ';
    q = putDecimalText(q + 1, value);
  }
  sinkTake(out, (std::size_t)(q - start));
}

// The conversion's output and what it has said so far.
struct Writer {
  Sink* out;
  const char* fileName;
  bool lossy;  // an item does not come back from the text as it is
};

// Starts the next reason why an item does not come back from the text as
// it is.
Message* reason(Message* l) {
  if (l->length) messageAppend(l, "; ");
  return l;
}

// A text copied as it is (the commentary, a name): the text stream writes
// its line feeds as CR LF, 0x1A ends the compile's reading, and the
// compile takes at most limit characters.
void textLoss(Message* l, const DescText& t, std::size_t limit) {
  for (std::size_t i = findAny(t.bytes, t.length, '\n'); i < t.length;
       i += 1 + findAny(t.bytes + i + 1, t.length - i - 1, '\n')) {
    if (i == 0 || t.bytes[i - 1] != '\r') {
      messageAdd(reason(l),
                 "it holds a line feed without a carriage return before it, which the text "
                 "gives as CR LF");
      break;
    }
  }
  if (std::memchr(t.bytes, kPrfEndOfText, t.length)) {
    char form[kTextFormMax + 1];
    form[textFormOfByte(form, kPrfEndOfText, TextForm::kShown)] = '\0';
    messageAdd(reason(l), "it holds the byte %s, which ends the text", form);
  }
  if (t.length > limit)
    messageAdd(reason(l), "it has %zu characters, the compile takes at most %zu", t.length, limit);
}

void warnLoss(Writer* w, const PrfItem& item, const char* what, const Message& l) {
  if (!l.length) return;
  w->lossy = true;
  Message text{};
  messageAdd(&text, "%s will not compile back as it is: %s", what, l.text);
  reportPrfWarning(w->fileName, item, text.text);
}

// Bytes between double quotes, a double quote among them doubled: the
// string token's own form.
void putQuotedText(Sink* out, const unsigned char* p, std::size_t n) {
  sinkPutc(out, '"');
  for (;;) {
    std::size_t run = findAny(p, n, '"');
    sinkPutText(out, p, run);
    if (run == n) break;
    sinkPuts(out, "\"\"");
    p += run + 1;
    n -= run + 1;
  }
  sinkPutc(out, '"');
}

// A name as the compile reads it back: plain where it is one word, else
// as a quoted string.
void putName(Writer* w, const DescText& name, const PrfItem& item) {
  // The usual name, one word that loses nothing, goes as it is.
  if (name.length && name.length <= kNameBytes - 1 &&
      !holdsAny(name.bytes, name.length, ' ', '\t', '\r', '\n', ';', '"', kPrfEndOfText)) {
    sinkPutPlain(w->out, name.bytes, name.length);
    return;
  }
  Message l{};
  textLoss(&l, name, kNameBytes - 1);
  warnLoss(w, item, "name", l);
  bool word = name.length &&
              findAny(name.bytes, name.length, ' ', '\t', '\r', '\n', ';', '"') == name.length;
  if (word)
    sinkPutText(w->out, name.bytes, name.length);
  else
    putQuotedText(w->out, name.bytes, name.length);
}

// A counted string as a quoted string, in the forms the reader turns back
// into the same bytes. The forms hold no line end.
void putQuoted(Writer* w, const std::uint8_t* counted, const PrfItem& item, const char* what) {
  Sink* out = w->out;
  sinkPutc(out, '"');
  std::size_t n = counted[0];
  char* start = (char*)sinkSpace(out, prtStringFormRoom(n));
  if (!start) return;
  std::size_t quotes;  // each doubled in the text, one character of the token
  std::size_t written = prtStringForm(start, counted + 1, n, &quotes);
  // The characters of the token as the compile reads it back.
  std::size_t length = written - quotes;
  sinkTake(out, written);
  sinkPutc(out, '"');
  if (length > (std::size_t)kCountedBytes - 1) {
    Message l{};
    messageAdd(reason(&l), "its text has %zu characters, the compile takes at most %d", length,
               kCountedBytes - 1);
    warnLoss(w, item, what, l);
  }
}

// The table's text is made in the sink's room, its line ends as the text
// stream writes them.
void putWidthTable(Sink* out, const DescFont& f) {
  unsigned char* room = sinkSpace(out, kWidthTableTextMax);
  if (!room) return;
  sinkTake(out, formatPrfWidthTable(f.widths, f.widthEntries, (char*)room, out->text));
}

// A font record's line, and its width table after it when it has one.
void putFont(Writer* w, const DescFont& f, int index) {
  PrfItem item{"font", index, f.name.bytes, f.name.length};
  Sink* out = w->out;
  putName(w, f.name, item);
  // A table number comes back as -1: the text numbers tables by order.
  putFields(out, {f.height, f.style, f.extraWord, f.pitch > 0 ? f.pitch : -1, f.modeFlag});
  sinkPutc(out, ' ');
  putQuoted(w, f.select, item, "select string");
  sinkPutc(out, ' ');
  putQuoted(w, f.comment, item, "comment");
  sinkPutc(out, '\n');
  if (f.pitch <= 0) putWidthTable(out, f);
}

void putEntry(Writer* w, const DescEntry& e, int index) {
  PrfItem item{"entry", index, e.name.bytes, e.name.length};
  Sink* out = w->out;
  putName(w, e.name, item);
  putFields(out, {e.number});
  sinkPutc(out, ' ');
  putQuoted(w, e.attr, item, "attribute string");
  sinkPutc(out, ' ');
  putQuoted(w, e.comment, item, "comment");
  sinkPutc(out, '\n');
}

// The text of a whole file's d.
void putDescription(Writer* w, const Description& d) {
  Sink* out = w->out;
  Message l{};
  textLoss(&l, d.commentary, kCommentaryBytes - 1);
  warnLoss(w, PrfItem{nullptr, 0, nullptr, 0}, "commentary", l);
  putQuotedText(out, d.commentary.bytes, d.commentary.length);
  sinkPutc(out, '\n');
  putDecimal(out, d.fontCountByte);
  sinkPutc(out, '\n');
  for (int i = 0; i < d.fontCount; i++) putFont(w, d.fonts[i], i);
  int count = d.entryCountByte == kPrfEndOfText || d.entryCountByte < 0 ? 0 : d.entryCountByte;
  putDecimal(out, count);
  sinkPutc(out, '\n');
  for (int j = 0; j < d.entryCount; j++) putEntry(w, d.entries[j], j);
}
}  // namespace

void reportPrfWarning(const char* fileName, const PrfItem& item, const char* text) {
  if (!item.kind) {
    consolePrintf("%s: warning: %s\n", fileName, text);
    return;
  }
  char name[kTextFormMax * 255 + 1];  // of a longer name, its start
  textFormOf(name, sizeof name, item.name, item.nameLength, TextForm::kShown);
  consolePrintf("%s: %s %d (%s): warning: %s\n", fileName, item.kind, item.index, name, text);
}

void reportPrfDamage(const Description& d, const PrfRead& r, const Source* in) {
  const char* message = nullptr;
  switch (r.damage) {
    case PrfDamage::kNone: return;
    case PrfDamage::kTooNew:
      consolePrintf("Incompatible PRF file version (%d), requires new Pendrel version.\n",
                    d.version);
      return;
    case PrfDamage::kEndedEarly:
      message = "Invalid .prf file format (unexpected end of file)";
      break;
    case PrfDamage::kTooManyFonts: message = "Invalid .prf file format (number of fonts)"; break;
    case PrfDamage::kTableCount:
      message = "Invalid .prf file format (number of width tables)";
      break;
    case PrfDamage::kTooManyEntries:
      message = "Invalid .prf file format (number of colors/general attributes)";
      break;
  }
  ParseError error;
  error.message = message;
  error.context = r.offset;
  reportParseError(error, in);
}

TextResult convertPrfToPrt(Source* in, const char* fileName, Sink* out) {
  sinkReset(out);
  Description d;
  PrfRead r;
  readPrf(in->data, in->size, &d, &r);
  prfCountTables(d, &r);
  if (r.damage != PrfDamage::kNone) {
    reportPrfDamage(d, r, in);
    return TextResult::kDamaged;
  }
  sinkExpect(out, 2 * in->size + 4096);  // room for the usual text
  Writer w{out, fileName, false};
  putDescription(&w, d);
  if (out->failed) {
    consolePrintf("No more room in memory for the output\n");
    return TextResult::kFailed;
  }
  return w.lossy ? TextResult::kLossy : TextResult::kWhole;
}
