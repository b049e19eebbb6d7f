// The printed font summary: loads a PRF file into the native tables and,
// by level, shows its commentary on the console (1) or prints the whole
// summary on the printer (3). Each load replaces the tables with fresh
// copies. A file that is missing, too new or damaged leaves no fonts
// loaded, is reported on the console, and prints nothing: the file is read
// through before the first byte of the summary goes to the printer.
#pragma once

#include "pendrel/prf/source.h"

// prf holds the file's bytes, from its start; nullptr when it could not be
// opened. prfName names it on the page and in the messages. Of a file
// longer than the largest valid one (kPrfMaxBytes), that much is read.
// True when the file was whole and is loaded.
bool loadNativeFonts(const Source* prf, const char* prfName, int level);

// The list mode's passes: the commentary on the console, the printer's
// reset and font 0, then the summary. False when either pass found the
// file missing or unusable; the job then holds no summary and is not to be
// sent.
bool listFontSummary(const Source* prf, const char* prfName);

// A line end of the listing: CR and a move of one line (50 dots) on the
// printer, else a console line end.
void listNewline(bool onPrinter);
