#include "pendrel/printer/commands.h"

#include <cstdio>
#include <cstdlib>

#include "pendrel/printer/channel.h"
#include "pendrel/settings/settings.h"

NativeFontTable nativeFontTable;
NativeWidthTables nativeWidthTables;
NativeColorAttrTable nativeColorAttrTable;

namespace {
constexpr int ESC = 0x1B;
constexpr int CSI = 0x9B;

// Two family tests: they agree for every named model, not for every custom
// type, so each operation uses the one it always used.
bool canonA() { return (printerType & 0x60) == 0x20; }
bool canonB() { return (printerType & 0x60) != 0; }

// A sequence the listing sends again and again (after every line, with
// every sample): formatted when the printer type or its value changes, and
// sent as kept the other times.
struct KeptSequence {
  int type = -1;
  int value = 0;
  char text[48] = {};
  bool stale(int v) const { return type != printerType || value != v; }
  void keep(int v) {
    type = printerType;
    value = v;
  }
};
KeptSequence defaultFont, move;
}  // namespace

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
  if (canonA()) {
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
  if (canonA()) {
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
  if (n >= 0) {
    prSendCounted(nativeFontTable.entries[n].selectString);
  } else {
    if (defaultFont.stale(0)) {
      if (canonB())
        std::snprintf(defaultFont.text, sizeof defaultFont.text, "%c(B%c0 K%c50 C%c0m%c3y", ESC,
                      CSI, CSI, CSI, CSI);
      else
        std::snprintf(defaultFont.text, sizeof defaultFont.text, "%c(8U%c(s0p10h12v0s0b3T", ESC,
                      ESC);
      defaultFont.keep(0);
    }
    prPuts(defaultFont.text);
  }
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
  if (move.stale(dy)) {
    int n = dy < 0 ? -dy : dy;
    char* t = move.text;
    std::size_t room = sizeof move.text;
    if (canonB()) {
      std::snprintf(t, room, dy > 0 ? "%c%de" : "%c%dk", CSI, n);
    } else if (printerType == 0x110) {
      // The first LaserJet moves in rows: set one row to one dot every time.
      int set = std::snprintf(t, room, "%c&l.16C", ESC);
      std::snprintf(t + set, room - (std::size_t)set, dy > 0 ? "%c&a+%dR" : "%c&a-%dR", ESC, n);
    } else {
      std::snprintf(t, room, dy > 0 ? "%c*p+%dY" : "%c*p-%dY", ESC, n);
    }
    move.keep(dy);
  }
  prPuts(move.text);
}

void prFormFeed() { prPutc(0x0C); }
