#include "pendrel/prf/prf_to_prt.h"

#include "pendrel/console/console.h"
#include "pendrel/prf/decimal.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/reader.h"
#include "pendrel/prf/text_form.h"

namespace {
constexpr int kNumbersPerLine = 25;

// A number as "%d" writes it.
void putDecimal(Sink* out, int value) {
  char text[12];
  sinkPutPlain(out, text, (std::size_t)formatDecimal(text, value));
}

// A field of a record line: a blank and its value.
void putField(Sink* out, int value) {
  sinkPutc(out, ' ');
  putDecimal(out, value);
}

void putText(Sink* out, const DescText& text) { sinkPutText(out, text.bytes, text.length); }

// A counted string as a quoted string, in the forms the reader turns back
// into the same bytes: its first n bytes, and the closing quote when they
// are all of it. The forms hold no line end.
void putQuoted(Sink* out, const std::uint8_t* counted, std::size_t n, bool whole) {
  sinkPutc(out, '"');
  char* start = (char*)sinkSpace(out, kTextFormMax * n);
  if (!start) return;
  char* q = start;
  for (std::size_t i = 0; i < n; i++)
    q += textFormOfByte(q, counted[1 + i], TextForm::kPrtString);
  sinkTake(out, (std::size_t)(q - start));
  if (whole) sinkPutc(out, '"');
}

// A string as far as the file has it: `have` bytes, its length byte among
// them.
void putQuotedPart(Sink* out, const std::uint8_t* counted, std::size_t have) {
  putQuoted(out, counted, have > 1 ? have - 1 : 0, false);
}

// The entries of a width table between braces, 25 to a line, each line
// after the first beginning with a blank: the first `present` of its
// `entries`, and the closing brace when they are all of it. The table's
// text is made whole and then put, its line ends as the text has them.
void putWidthTable(Sink* out, const unsigned char* widths, int present, int entries) {
  // Each entry in at most 6 characters and a separator of up to 2.
  char text[1 + 8 * kWidthEntries + 2];
  char* q = text;
  *q++ = '{';
  for (int j = 0; j < present; j++) {
    q += formatDecimal(q, prfWordAt(widths + 2 * j));
    if ((j + 1) % kNumbersPerLine == 0) {
      *q++ = '\n';
      *q++ = ' ';
    } else if (j + 1 < entries) {
      *q++ = ' ';
    }
  }
  if (present == entries) {
    *q++ = '}';
    *q++ = '\n';
  }
  sinkPutText(out, text, (std::size_t)(q - text));
}

// A font record's line, and its width table after it when it has one; of
// a font the damage cuts short (cut), the fields before the damage.
void putFont(Sink* out, const DescFont& f, int entries, const PrfRead* cut) {
  auto before = [&](PrfPart part) { return !cut || cut->part > part; };
  putText(out, f.name);
  if (!before(PrfPart::kFontName) || !before(PrfPart::kHeight)) return;
  putField(out, f.height);
  if (!before(PrfPart::kStyle)) return;
  putField(out, f.style);
  if (!before(PrfPart::kExtraWord)) return;
  putField(out, f.extraWord);
  if (!before(PrfPart::kPitch)) return;
  // A table number comes back as -1: the text numbers tables by order.
  putField(out, f.pitch > 0 ? f.pitch : -1);
  if (!before(PrfPart::kModeFlag)) return;
  putField(out, f.modeFlag);
  sinkPutc(out, ' ');
  if (!before(PrfPart::kSelect)) return putQuotedPart(out, f.select, cut->have);
  putQuoted(out, f.select, f.select[0], true);
  sinkPutc(out, ' ');
  if (!before(PrfPart::kFontComment)) return putQuotedPart(out, f.comment, cut->have);
  putQuoted(out, f.comment, f.comment[0], true);
  sinkPutc(out, '\n');
  if (f.pitch > 0) return;
  if (!before(PrfPart::kWidths)) return putWidthTable(out, f.widths, (int)(cut->have / 2), entries);
  putWidthTable(out, f.widths, entries, entries);
}

void putEntry(Sink* out, const DescEntry& e, const PrfRead* cut) {
  auto before = [&](PrfPart part) { return !cut || cut->part > part; };
  putText(out, e.name);
  if (!before(PrfPart::kEntryName) || !before(PrfPart::kNumber)) return;
  putField(out, e.number);
  sinkPutc(out, ' ');
  if (!before(PrfPart::kAttr)) return putQuotedPart(out, e.attr, cut->have);
  putQuoted(out, e.attr, e.attr[0], true);
  sinkPutc(out, ' ');
  if (!before(PrfPart::kEntryComment)) return putQuotedPart(out, e.comment, cut->have);
  putQuoted(out, e.comment, e.comment[0], true);
  sinkPutc(out, '\n');
}

// The text of d, as far as r lets it go.
void putDescription(Sink* out, const Description& d, const PrfRead& r) {
  using P = PrfPart;
  bool ended = r.damage == PrfDamage::kEndedEarly;
  sinkPutc(out, '"');
  putText(out, d.commentary);
  if (ended && r.part == P::kCommentary) return;
  sinkPuts(out, "\"\n");
  if (r.damage == PrfDamage::kTooNew || r.damage == PrfDamage::kTooManyFonts ||
      (ended && r.part <= P::kFontCount))
    return;
  putDecimal(out, d.fontCountByte);
  sinkPutc(out, '\n');
  if (ended && r.part == P::kWidthTableCount) return;

  int entries = prfTableEntries(d.version);
  for (int i = 0; i < d.fontCount; i++) putFont(out, d.fonts[i], entries, nullptr);
  if (ended && r.part < P::kEntryCount) return putFont(out, d.fonts[d.fontCount], entries, &r);
  if (r.damage == PrfDamage::kTableCount || r.damage == PrfDamage::kTooManyEntries) return;

  int count = d.entryCountByte == kPrfEndOfText || d.entryCountByte < 0 ? 0 : d.entryCountByte;
  putDecimal(out, count);
  sinkPutc(out, '\n');
  for (int j = 0; j < d.entryCount; j++) putEntry(out, d.entries[j], nullptr);
  if (ended) putEntry(out, d.entries[d.entryCount], &r);
}
}  // namespace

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

TextResult convertPrfToPrt(Source* in, Sink* out) {
  sinkReset(out);
  Description d;
  PrfRead r;
  readPrf(in->data, in->size, &d, &r);
  prfCountTables(d, &r);
  sinkExpect(out, 2 * in->size + 4096);  // room for the usual text
  putDescription(out, d, r);
  if (out->failed) {
    consolePrintf("No more room in memory for the output\n");
    return TextResult::kFailed;
  }
  if (r.damage == PrfDamage::kNone) return TextResult::kWhole;
  reportPrfDamage(d, r, in);
  return TextResult::kDamaged;
}
