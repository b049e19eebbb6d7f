#include "pendrel/printer/commands.h"

#include <cstdlib>

#include "pendrel/printer/channel.h"
#include "pendrel/settings/settings.h"

NativeFontTable nativeFontTable;
NativeWidthTables nativeWidthTables;
NativeColorAttrTable nativeColorAttrTable;

namespace {
constexpr int ESC = 0x1B;
constexpr int CSI = 0x9B;

// The two family tests agree for every named model, not for every custom
// type, so each operation keeps to the one it always used: one for the
// set-up and reset sequences, the other for the default font and the
// vertical moves.
bool canonSetUpAndReset() { return (printerType & 0x60) == 0x20; }
}  // namespace

bool canonFontAndMoves() { return (printerType & 0x60) != 0; }

void clearNativeTables() {
  for (NativeFont& f : nativeFontTable.entries) {
    std::free(f.selectString);
    f.selectString = nullptr;
  }
  for (NativeColorAttr& a : nativeColorAttrTable.entries) {
    std::free(a.attrString);
    a.attrString = nullptr;
  }
  std::free(nativeWidthTables.tables);
  nativeWidthTables.tables = nullptr;
  nativeWidthTables.widthTableCount = 0;
  nativeFontTable.fontCount = 0;
  nativeColorAttrTable.colorAttrCount = 0;
}

void prInit() {
  if (canonSetUpAndReset()) {
    prPrintf("%c;", ESC);
    prPrintf("%c0m", CSI);
    prPrintf("%c2h", CSI);
    prPrintf("%c11h", CSI);
    prPrintf("%c7 I", CSI);
  } else {
    prPrintf("%c&l.16C", ESC);
    prPrintf("%c&k.4H", ESC);
  }
}

void prReset() {
  if (canonSetUpAndReset()) {
    prPrintf("%c0m", CSI);
    prPrintf("%c(B", ESC);
    prPrintf("%c=", ESC);
  } else {
    prPrintf("%cE", ESC);
  }
}

void prSelectFont(int n) {
  int count = nativeFontTable.fontCount;
  n = (std::int16_t)n;
  if (n >= count) n = 0;
  if (count == 0) n = -1;
  if (n >= 0)
    prSendCounted(nativeFontTable.entries[n].selectString);
  else if (canonFontAndMoves())
    prPrintf("%c(B%c0 K%c50 C%c0m%c3y", ESC, CSI, CSI, CSI, CSI);
  else
    prPrintf("%c(8U%c(s0p10h12v0s0b3T", ESC, ESC);
}

void prSendCounted(const std::uint8_t* counted) {
  if (!counted) return;
  prWrite(counted + 1, counted[0]);
}

void prSelectAttr(int j) {
  if (j < 0 || j >= nativeColorAttrTable.colorAttrCount) return;
  prSendCounted(nativeColorAttrTable.entries[j].attrString);
}

void prMoveVert(int dy) {
  dy = (std::int16_t)dy;
  if (dy == 0) return;
  int n = dy < 0 ? -dy : dy;
  if (canonFontAndMoves()) {
    prPrintf(dy > 0 ? "%c%de" : "%c%dk", CSI, n);
  } else if (printerType == 0x110) {
    // The first LaserJet moves in rows: set one row to one dot every time.
    prPrintf("%c&l.16C", ESC);
    prPrintf(dy > 0 ? "%c&a+%dR" : "%c&a-%dR", ESC, n);
  } else {
    prPrintf(dy > 0 ? "%c*p+%dY" : "%c*p-%dY", ESC, n);
  }
}

void prFormFeed() { prPutc(0x0C); }
