#include "pendrel/printer/commands.h"

namespace {
constexpr int ESC = 0x1B;
constexpr int CSI = 0x9B;
}  // namespace

void prInit(Printer* p) {
  if (p->kind.canonSetUp) {
    prPrintf(p, "%c;", ESC);
    prPrintf(p, "%c0m", CSI);
    prPrintf(p, "%c2h", CSI);
    prPrintf(p, "%c11h", CSI);
    prPrintf(p, "%c7 I", CSI);
  } else {
    prPrintf(p, "%c&l.16C", ESC);
    prPrintf(p, "%c&k.4H", ESC);
  }
}

void prReset(Printer* p) {
  if (p->kind.canonSetUp) {
    prPrintf(p, "%c0m", CSI);
    prPrintf(p, "%c(B", ESC);
    prPrintf(p, "%c=", ESC);
  } else {
    prPrintf(p, "%cE", ESC);
  }
}

void prSelectFont(Printer* p, const Description* fonts, int n) {
  int count = fonts ? fonts->fontCount : 0;
  n = (std::int16_t)n;
  if (n >= count) n = 0;
  if (count == 0) n = -1;
  if (n >= 0)
    prSendCounted(p, fonts->fonts[n].select);
  else if (p->kind.canonFontAndMoves)
    prPrintf(p, "%c(B%c0 K%c50 C%c0m%c3y", ESC, CSI, CSI, CSI, CSI);
  else
    prPrintf(p, "%c(8U%c(s0p10h12v0s0b3T", ESC, ESC);
}

void prSendCounted(Printer* p, const std::uint8_t* counted) {
  if (!counted) return;
  prWrite(p, counted + 1, counted[0]);
}

void prSelectAttr(Printer* p, const Description* entries, int j) {
  if (!entries || j < 0 || j >= entries->entryCount) return;
  prSendCounted(p, entries->entries[j].attr);
}

void prMoveVert(Printer* p, int dy) {
  dy = (std::int16_t)dy;
  if (dy == 0) return;
  int n = dy < 0 ? -dy : dy;
  if (p->kind.canonFontAndMoves) {
    prPrintf(p, dy > 0 ? "%c%de" : "%c%dk", CSI, n);
  } else if (p->kind.movesInRows) {
    // The first LaserJet moves in rows: set one row to one dot every time.
    prPrintf(p, "%c&l.16C", ESC);
    prPrintf(p, dy > 0 ? "%c&a+%dR" : "%c&a-%dR", ESC, n);
  } else {
    prPrintf(p, dy > 0 ? "%c*p+%dY" : "%c*p-%dY", ESC, n);
  }
}

void prFormFeed(Printer* p) { prPutc(p, 0x0C); }
