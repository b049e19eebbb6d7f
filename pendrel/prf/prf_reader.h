// The one reading of a PRF file's bytes into a Description, in file order.
// It takes what the format says as it stands; a file it cannot read to its
// end comes back with the damage: its kind, the part it was in and where
// the reading stood. Each user words the damage its own way and checks
// the rest of what it needs itself (the width table count against the
// tables, the table numbers, the colour/attribute count byte).
#pragma once

#include <cstddef>

#include "pendrel/prf/description.h"

enum class PrfDamage {
  kNone,
  kEndedEarly,     // the file ends inside `part`
  kTooNew,         // a version of 5 or more: nothing after it is read
  kTooManyFonts,   // a font count above 100
  kTooManyEntries, // a colour/attribute count above 15 (the byte 0x1A counts as none)
  kTableCount,     // prfCountTables: a width table count that is not the number of tables
};

// The parts of a file in their order: the header's fields, then a font's
// and an entry's.
enum class PrfPart {
  kCommentary,
  kMark,
  kVersion,
  kMinorVersion,
  kFontCount,
  kWidthTableCount,
  kFontName,
  kHeight,
  kStyle,
  kExtraWord,
  kPitch,
  kModeFlag,
  kSelect,
  kFontComment,
  kWidths,
  kEntryCount,
  kEntryName,
  kNumber,
  kAttr,
  kEntryComment,
};

struct PrfRead {
  PrfDamage damage;
  PrfPart part;        // where the damage is
  int item;            // the font or entry it is in (their index), or -1
  std::size_t offset;  // where the reading stood when it found the damage
  int count;  // the count a kTooMany damage found
};

// Reads size bytes of a PRF file into d, whose pieces then point into
// bytes. The fonts and entries read whole are counted in d; the one that
// damage cuts short stands after them with the fields read before it.
// False when the file is damaged.
bool readPrf(const unsigned char* bytes, std::size_t size, Description* d, PrfRead* read);

// The damage as the text conversion and the check take it: where the fonts
// were read whole, a width table count that differs from the number of
// tables is damage after the last font, before the colour/attribute
// section.
void prfCountTables(const Description& d, PrfRead* read);
