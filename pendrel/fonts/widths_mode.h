// pendrel --widths=FONT --size=POINTS [--symbol-set=ID] [--count=N]: the
// width table of a font, on standard output in the form a description
// holds it, and nothing else there, so that it can be appended to one.
// FONT is a file when one of that name exists, else a fontconfig pattern.
// Refusals, and the codes the font has no character for, go to standard
// error.
#pragma once

struct WidthsRequest {
  const char* font;       // --widths; nullptr: not given
  const char* size;       // --size, as written; nullptr: not given
  const char* symbolSet;  // --symbol-set
  const char* count;      // --count
  int words;              // names and mode words on the command line beside them
};

// Prints the table, or a refusal; returns the status.
int runWidths(const WidthsRequest* request);

// Points from 1 to 999 with at most two decimals ("10", "8.5", "9.75"),
// in hundredths; false for anything else.
bool readPoints(const char* text, int* hundredths);
