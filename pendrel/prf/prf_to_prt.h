// The text conversion: a PRF file to description text (PRT), from the
// Description its bytes are read into, in the forms the compile reads
// back as the same bytes. What the text cannot carry as it is gets a
// warning; a damaged file gives its report and no text.
#pragma once

#include <cstddef>

#include "pendrel/prf/description.h"
#include "pendrel/prf/prf_reader.h"
#include "pendrel/prf/sink.h"
#include "pendrel/prf/source.h"

enum class TextResult {
  kWhole,
  kLossy,    // the text is whole, but not every item of it compiles back as it was (said)
  kDamaged,  // the report is shown: out holds no text
  kFailed,   // memory ran out (said on the console): out is no text to write
};

// The whole PRF file is in `in`, named fileName in the warnings; the text
// goes to `out`, a text sink, which is emptied first.
TextResult convertPrfToPrt(Source* in, const char* fileName, Sink* out);

// The report of a damaged file (r as prfCountTables leaves it), as the
// text conversion words it; the check gives the same.
void reportPrfDamage(const Description& d, const PrfRead& r, const Source* in);

// What a warning about a PRF file is about: the file itself (kind
// nullptr), or a font or entry by its number and name.
struct PrfItem {
  const char* kind;  // "font", "entry" or nullptr
  int index;
  const unsigned char* name;
  std::size_t nameLength;
};

// "FILE: warning: TEXT", or "FILE: font N (NAME): warning: TEXT", the name
// in its text form.
void reportPrfWarning(const char* fileName, const PrfItem& item, const char* text);
