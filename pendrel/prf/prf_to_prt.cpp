#include "pendrel/prf/prf_to_prt.h"

#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/decimal.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/reader.h"
#include "pendrel/prf/text_form.h"

namespace {
constexpr int kNumbersPerLine = 25;

// A number as "%d" writes it.
void putDecimal(Sink* out, int value) {
  unsigned char* q = sinkSpace(out, 12);
  if (q) sinkTake(out, (std::size_t)((unsigned char*)putDecimalText((char*)q, value) - q));
}

// A field of a record line: a blank and its value.
void putField(Sink* out, int value) {
  unsigned char* q = sinkSpace(out, 13);
  if (!q) return;
  *q = ' ';
  sinkTake(out, (std::size_t)((unsigned char*)putDecimalText((char*)q + 1, value) - q));
}

void putText(Sink* out, const DescText& text) { sinkPutText(out, text.bytes, text.length); }

// A counted string as a quoted string, in the forms the reader turns back
// into the same bytes: its first n bytes, and the closing quote when they
// are all of it. The forms hold no line end.
void putQuoted(Sink* out, const std::uint8_t* counted, std::size_t n, bool whole) {
  sinkPutc(out, '"');
  char* start = (char*)sinkSpace(out, kTextFormMax * n + 8);
  if (!start) return;
  char* q = start;
  const std::uint8_t* p = counted + 1;
  const std::uint8_t* end = p + n;
  // Eight bytes at a time: copied whole, and those kept taken.
  while (kWordScan && end - p >= 8) {
    std::uint64_t w = wordAt(p);
    std::memcpy(q, &w, 8);
    std::uint64_t escaped = prtEscapedInWord(w);
    if (!escaped) {
      p += 8;
      q += 8;
      continue;
    }
    int kept = wordFirstMarked(escaped);
    p += kept;
    q += kept;
    q += textFormOfByte(q, *p++, TextForm::kPrtString);
  }
  for (; p < end; p++) {
    if (prtStringKeeps(*p))
      *q++ = (char)*p;
    else
      q += textFormOfByte(q, *p, TextForm::kPrtString);
  }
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
// text is made in the sink's room, its line ends as the sink writes them.
void putWidthTable(Sink* out, const unsigned char* widths, int present, int entries) {
  // Each entry in at most 6 characters and a separator of up to 3 (a line
  // end and a blank), and the room the decimal writer takes past its text.
  unsigned char* start = sinkSpace(out, 1 + 9 * (std::size_t)present + 3 + 12);
  if (!start) return;
  unsigned char* q = start;
  *q++ = '{';
  int inLine = kNumbersPerLine;
  for (const unsigned char* w = widths; w < widths + 2 * present; w += 2) {
    q = (unsigned char*)putDecimalText((char*)q, prfWordAt(w));
    *q++ = ' ';
    if (--inLine == 0) {
      q = sinkLineEndAt(out, q - 1);
      *q++ = ' ';
      inLine = kNumbersPerLine;
    }
  }
  if (present == entries) {
    if (inLine != kNumbersPerLine) q--;  // no blank after the last entry
    *q++ = '}';
    q = sinkLineEndAt(out, q);
  }
  sinkTake(out, (std::size_t)(q - start));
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
