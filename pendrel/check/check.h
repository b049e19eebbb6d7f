// The checks of a printer description against the printer language it
// carries: its select and attribute strings parsed as commands, what they
// ask for against the font's height, pitch, widths and style, and the
// sanity of names, tables and text. The checks work on a neutral form
// made from the Description of either kind: that of a PRT (which gives
// places, line and column) or that of a PRF file (which names fonts and
// entries by number instead). Each finding is one console line; the end
// gives the summary line and the status.
//
// A check runs as: checkBegin; checkCommentary; for each font, the raw
// text of each of its strings (a PRT only) and then checkFont; likewise
// for each entry and checkEntry; checkUnreadText for text after the last
// entry (a PRT only); checkCountError for each error found
// elsewhere (a parse error, a damaged file); checkEnd. A finding's text is
// the same for a PRT and for the PRF compiled from it; only its place
// differs. The caller holds the Check.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pendrel/check/language.h"
#include "pendrel/prf/description.h"
#include "pendrel/prf/prt_parse.h"
#include "pendrel/prf/source.h"

// A PRT's findings stand at the place of a token (TextPlace); a PRF's name
// the font or entry by number, and their places go unused.
enum class CheckSource { kPrt, kPrf };

struct CheckFont {
  const char* name;  // nameLength bytes, no terminator needed
  std::size_t nameLength;
  int height;  // as stored, 0-255, in dots
  int style;   // as stored, 0-255: 0 upright, 1 italic, other bold
  int pitch;   // 1 or more: fixed, the width in dots; else proportional
  bool hasWidths;
  const std::int16_t* widths;        // with hasWidths: kWidthEntries, 0 past the table's;
                                     // entries 0x20-0x7E and 0xA0-0xFF are checked
  int widthEntries;                  // the table's: 128 or 256
  const std::uint8_t* selectString;  // counted string
  TextPlace namePlace;
  TextPlace selectPlace;  // the opening quote
  TextPlace widthsPlace;  // the opening brace
};

struct CheckEntry {
  const char* name;
  std::size_t nameLength;
  const std::uint8_t* attrString;  // counted string
  TextPlace namePlace;
  TextPlace attrPlace;  // the opening quote
};

// The neutral form of a font or an entry of a Description, places aside;
// a font's width table goes to widths (kWidthEntries entries).
CheckFont checkFontOf(const DescFont& f, std::int16_t* widths);
CheckEntry checkEntryOf(const DescEntry& e);

constexpr int kCheckNameKept = 255;  // of a name, for finding the same name again

// The comparison of a font's width table with a font of the system,
// which the caller may give (the check knows no fonts): true with the
// finding's text in text when there is one. name is the font's name as
// the findings show it.
struct WidthComparison {
  bool (*compare)(void* context, PrinterFamily family, const CheckFont* font, const char* name,
                  char* text, std::size_t capacity);
  void* context;
};

// What a check keeps as it goes: its counts, and the names and select
// strings of the fonts so far.
struct Check {
  const char* file;
  PrinterFamily family;
  CheckSource source;
  const WidthComparison* widths;  // nullptr: the tables are not compared
  int errors;
  int warnings;
  int fonts;  // fonts and entries so far
  int entries;
  struct Seen {
    std::size_t nameLength;  // the whole name's
    unsigned char name[kCheckNameKept];
    std::uint8_t selectString[256];
  } seen[100];
};

// Starts a check of the file so named (as it appears in the findings);
// with widths, each width table is also compared, a finding at its
// opening brace (or its font, in a PRF).
void checkBegin(Check* c, const char* fileName, PrinterFamily family, CheckSource source,
                const WidthComparison* widths);

// The commentary, length bytes; its line ends and TABs are allowed.
void checkCommentary(Check* c, const char* text, std::size_t length, TextPlace place);

// A PRT string token's text before escape processing (after the reader has
// taken a doubled quote as one), placed at its opening quote: each
// backslash that is not \e, \\ or three digits of at most 255 is a finding,
// with its offset in the text.
void checkRawString(Check* c, PrtString which, const char* raw, std::size_t length,
                    TextPlace quote);

// The next font (numbered from 0) and entry (likewise). The records may be
// reused for the next one as soon as the call returns.
void checkFont(Check* c, const CheckFont* font);
void checkEntry(Check* c, const CheckEntry* entry);

// Text after the last entry of a PRT, which the compile does not read,
// placed where it begins.
void checkUnreadText(Check* c, TextPlace place);

// An error reported elsewhere; it counts in the summary.
void checkCountError(Check* c);

// Prints the summary line; returns the status: 0 when nothing was found.
int checkEnd(Check* c);
