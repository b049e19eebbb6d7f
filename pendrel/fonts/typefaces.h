// The printers' typefaces and the fonts that stand in for them on this
// system: a closed table, by PCL typeface number (for the Canon family, the
// number n of CSI n y). Where the stand-in shares its metrics with the
// typeface, its widths are the typeface's and a width table can be checked
// against it; elsewhere it only looks alike.
#pragma once

#include "pendrel/check/language.h"

struct StandIn {
  const char* family;  // for fontconfig: "Nimbus Sans"
  bool sharesMetrics;
  bool ownRow;         // false: a typeface the table does not name
  const char* name;    // the typeface's own name ("Univers"), or nullptr
};

// A typeface not given (no # T, no CSI n y).
constexpr int kNoTypeface = -1;

// The stand-in for typeface in family's numbering; one the table does not
// name, or none, gets a monospaced font for a fixed pitch and a sans serif
// for a proportional one.
StandIn standInFor(PrinterFamily family, int typeface, bool fixedPitch);

