/*
 * Walks the bytes once from front to back; names, counted strings and width tables become pointers
 * into them, so the bytes must outlive the Description. read takes the header, the fonts and the
 * entries through small helpers that share one Reading. A helper either moves pos past what it
 * took or notes the damage and returns false, which its callers pass straight up. prfCountTables
 * is a later step on the same Description and result.
 */
#include "pendrel/prf/prf_reader.h"

#include <cstring>

#include "pendrel/prf/layout.h"

namespace {
// The bytes being read and where the reading stands.
struct Reading {
  const unsigned char* data;
  std::size_t size;
  // Never passes size, so size - pos cannot wrap.
  std::size_t pos;
  PrfRead* r;
};

// Returns false so that a caller can return it directly. It sets count to 0, so a caller with a
// count to report fills it in afterwards.
bool damaged(Reading& in, PrfDamage damage, PrfPart part, int item) {
  *in.r = PrfRead{damage, part, item, in.pos, 0};
  return false;
}

// The file ends inside part.
bool ended(Reading& in, PrfPart part, int item) {
  // The offset reported is thus the size of the file, not the start of the part cut short.
  in.pos = in.size;
  return damaged(in, PrfDamage::kEndedEarly, part, item);
}

bool byteAt(Reading& in, PrfPart part, int item, int* value) {
  if (in.pos >= in.size) return ended(in, part, item);
  *value = in.data[in.pos++];
  return true;
}

bool wordAt(Reading& in, PrfPart part, int item, std::int16_t* value) {
  if (in.size - in.pos < 2) return ended(in, part, item);
  *value = prfWordAt(in.data + in.pos);
  in.pos += 2;
  return true;
}

// A terminated text, without its 0x00; where there is none, the rest of
// the file.
bool textAt(Reading& in, PrfPart part, int item, DescText* text, std::size_t* at) {
  *at = in.pos;
  std::size_t left = in.size - in.pos;
  const unsigned char* p = in.data + in.pos;
  const void* zero = left ? std::memchr(p, 0, left) : nullptr;
  if (!zero) {
    *text = DescText{p, left};
    return ended(in, part, item);
  }
  *text = DescText{p, (std::size_t)((const unsigned char*)zero - p)};
  // The + 1 steps over the 0x00: "abc" at pos 10 has length 3 and leaves pos at 14.
  in.pos += text->length + 1;
  return true;
}

bool countedAt(Reading& in, PrfPart part, int item, const std::uint8_t** counted,
               std::size_t* at) {
  *at = in.pos;
  *counted = in.data + in.pos;
  std::size_t left = in.size - in.pos;
  // With 4 bytes left a length of 3 fits and one of 4 does not. The test for 0 comes first, since
  // left - 1 would wrap.
  if (left == 0 || left - 1 < in.data[in.pos]) return ended(in, part, item);
  in.pos += 1 + (std::size_t)in.data[in.pos];
  return true;
}

bool fontAt(Reading& in, int i, int entries, Description* d) {
  DescFont& f = d->fonts[i];
  f = DescFont{};
  int height, style, modeFlag;
  using P = PrfPart;
  if (!textAt(in, P::kFontName, i, &f.name, &f.nameAt) || !byteAt(in, P::kHeight, i, &height))
    return false;
  f.height = (std::uint8_t)height;
  if (!byteAt(in, P::kStyle, i, &style)) return false;
  f.style = (std::uint8_t)style;
  if (!wordAt(in, P::kExtraWord, i, &f.extraWord) || !wordAt(in, P::kPitch, i, &f.pitch) ||
      !byteAt(in, P::kModeFlag, i, &modeFlag))
    return false;
  f.modeFlag = (std::uint8_t)modeFlag;
  if (!countedAt(in, P::kSelect, i, &f.select, &f.selectAt) ||
      !countedAt(in, P::kFontComment, i, &f.comment, &f.commentAt))
    return false;
  // A pitch of 0 or below, -7 as well as 0, means that a width table follows.
  if (f.pitch > 0) return true;
  f.widthsAt = in.pos;
  f.widths = in.data + in.pos;
  std::size_t bytes = 2 * (std::size_t)entries;
  if (in.size - in.pos < bytes) return ended(in, P::kWidths, i);
  // Set only when the whole table is there; prfCountTables counts tables by it.
  f.widthEntries = entries;
  in.pos += bytes;
  return true;
}

bool entryAt(Reading& in, int j, Description* d) {
  DescEntry& e = d->entries[j];
  e = DescEntry{};
  int number;
  using P = PrfPart;
  if (!textAt(in, P::kEntryName, j, &e.name, &e.nameAt) || !byteAt(in, P::kNumber, j, &number))
    return false;
  e.number = (std::uint8_t)number;
  return countedAt(in, P::kAttr, j, &e.attr, &e.attrAt) &&
         countedAt(in, P::kEntryComment, j, &e.comment, &e.commentAt);
}

bool read(Reading& in, Description* d) {
  using P = PrfPart;
  if (!textAt(in, P::kCommentary, -1, &d->commentary, &d->commentaryAt)) return false;
  int mark, version;
  if (!byteAt(in, P::kMark, -1, &mark) || !byteAt(in, P::kVersion, -1, &version)) return false;
  d->version = version;
  if (prfHasMinorVersion(version)) {
    // Of a version too new, nothing after its version byte counts.
    if (in.pos < in.size)
      in.pos++;
    else if (version <= kPrfMaxVersion)
      return ended(in, P::kMinorVersion, -1);
  }
  if (version > kPrfMaxVersion) return damaged(in, PrfDamage::kTooNew, P::kVersion, -1);

  int fonts, tables;
  if (!byteAt(in, P::kFontCount, -1, &fonts)) return false;
  d->fontCountByte = fonts;
  if (fonts > kPrfMaxFonts) {
    damaged(in, PrfDamage::kTooManyFonts, P::kFontCount, -1);
    in.r->count = fonts;
    return false;
  }
  if (!byteAt(in, P::kWidthTableCount, -1, &tables)) return false;
  d->widthTables = tables;
  int entries = prfTableEntries(version);
  for (int i = 0; i < fonts; i++) {
    if (!fontAt(in, i, entries, d)) return false;
    // Raised only after the whole font is read, so a font cut short stays uncounted.
    d->fontCount++;
  }

  // Noted before the version test, so prfCountTables has its offset in a file without the section
  // too.
  d->entriesAt = in.pos;
  if (!prfHasColorAttrs(version)) return true;
  d->hasEntries = true;
  if (in.pos == in.size) return true;  // the section is missing: none
  int count = in.data[in.pos++];
  d->entryCountByte = count;
  // Must come before the limit: 0x1A is 26 and would be reported as too many.
  if (count == kPrfEndOfText) return true;
  if (count > kPrfMaxColorAttrs) {
    damaged(in, PrfDamage::kTooManyEntries, P::kEntryCount, -1);
    in.r->count = count;
    return false;
  }
  for (int j = 0; j < count; j++) {
    if (!entryAt(in, j, d)) return false;
    d->entryCount++;
  }
  return true;
}
}  // namespace

void prfCountTables(const Description& d, PrfRead* r) {
  // Damage inside the colour/attribute section lies after the fonts, so a wrong table count
  // replaces it; earlier damage stays. This relies on the order of PrfPart.
  if (r->damage != PrfDamage::kNone && r->part < PrfPart::kEntryCount) return;
  int tables = 0;
  for (int i = 0; i < d.fontCount; i++) tables += d.fonts[i].widthEntries != 0;
  if (tables == d.widthTables) return;
  *r = PrfRead{PrfDamage::kTableCount, PrfPart::kEntryCount, -1, d.entriesAt, 0};
}

bool readPrf(const unsigned char* bytes, std::size_t size, Description* d, PrfRead* r) {
  descriptionClear(d);
  *r = PrfRead{PrfDamage::kNone, PrfPart::kCommentary, -1, 0, 0};
  Reading in{bytes, size, 0, r};
  return read(in, d);
}
