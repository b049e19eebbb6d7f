// The reading of a description text (PRT) into a Description: the tokens
// in their order, each number held to its field's range, each string's
// escapes done, and the place of every item kept. Nothing is printed: the
// escape warnings and the error come back with the result, for the
// compile to show and for the check to leave out.
#pragma once

#include <cstddef>

#include "pendrel/prf/description.h"
#include "pendrel/prf/reader.h"
#include "pendrel/prf/source.h"
#include "pendrel/prf/text_form.h"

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
  // A numeric escape is read otherwise than written (\27E, \300): only
  // then does a string hold an odd escape that is not an unknown one.
  bool oddNumbers;
  // The character of each unknown escape, in the order of the text; the
  // first warningsInFonts are the font section's.
  int warningCount;
  int warningsInFonts;
  unsigned char warnings[kPrtMaxWarnings];
};

// Reads the whole text in `in` into d. False at the first error, with d
// holding what was read whole before it.
bool parsePrt(Source* in, Description* d, PrtResult* result);

// The strings of a description that hold escapes, as findings name them.
enum class PrtString { kSelect, kFontComment, kAttr, kEntryComment };

// The text of the string token at `at` as the reader takes it before its
// escapes are done (a doubled quote as one, a 0x00 ending it), into raw
// (kCountedBytes with the terminator; what does not fit is cut); false
// when no string can be read there.
bool prtRawString(const Source* in, std::size_t at, char* raw, std::size_t* length);

// An escape that is not read as it is written: a backslash that is not
// \e, \\ or a backslash and three digits of at most 255.
struct OddEscape {
  std::size_t offset;  // of its backslash in the text
  std::size_t length;  // the backslash and the characters read with it
  bool numeric;        // a backslash and a digit: read as a number all the same
};

// The next odd escape of the length characters at raw, from *from on,
// which moves past it; false when there is none.
bool findOddEscape(const char* raw, std::size_t length, std::size_t* from, OddEscape* escape);

// The finding on an odd escape of a string of `which`, into out (capacity
// bytes with the terminator), its characters in their text form: 'select
// string: "\27E" at offset 0 is not \e, \\ or \000 to \255'. Returns its
// length.
std::size_t oddEscapeFinding(char* out, std::size_t capacity, PrtString which, const char* raw,
                             const OddEscape& escape, TextForm form);
