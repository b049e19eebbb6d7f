// The reading of a description text (PRT) into a Description: the tokens
// in their order, each number held to its field's range, each string's
// escapes done, and the place of every item kept. Nothing is printed: the
// escape warnings and the error come back with the result, for the
// compile to show and for the check to leave out.
#pragma once

#include "pendrel/prf/description.h"
#include "pendrel/prf/reader.h"
#include "pendrel/prf/source.h"

// Every string of a description may hold the most unknown escapes.
constexpr int kPrtMaxWarnings = (kPrfMaxFonts + kPrfMaxColorAttrs) * 2 * kMaxUnknownEscapes;

// The compile's warning, and the check's finding, for what it does not read.
constexpr char kUnreadTextWarning[] = "text after the last entry is not part of the description";

struct PrtResult {
  bool failed;
  ParseError error;
  bool fontsRead;  // the font section was read to its end
  // Text after the last entry, up to the end or the first 0x1A after it,
  // that is not white space: where it begins.
  bool unread;
  std::size_t unreadAt;
  // The character of each unknown escape, in the order of the text; the
  // first warningsInFonts are the font section's.
  int warningCount;
  int warningsInFonts;
  unsigned char warnings[kPrtMaxWarnings];
};

// Reads the whole text in `in` into d. False at the first error, with d
// holding what was read whole before it.
bool parsePrt(Source* in, Description* d, PrtResult* result);
