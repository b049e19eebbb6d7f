#include "pendrel/printer/commands.h"

#include <cstring>

#include "pendrel/prf/decimal.h"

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
  // The family's default font.
  static const unsigned char kCanonDefault[] = {ESC, '(', 'B', CSI, '0', ' ', 'K', CSI, '5', '0',
                                                ' ', 'C', CSI, '0', 'm', CSI, '3', 'y'};
  static const unsigned char kHpDefault[] = {ESC, '(', '8', 'U', ESC, '(', 's', '0', 'p', '1',
                                             '0', 'h', '1', '2', 'v', '0', 's', '0', 'b', '3', 'T'};
  int count = fonts ? fonts->fontCount : 0;
  n = (std::int16_t)n;
  if (n >= count) n = 0;
  if (count == 0) n = -1;
  if (n >= 0)
    prSendCounted(p, fonts->fonts[n].select);
  else if (p->kind.canonFontAndMoves)
    prWrite(p, kCanonDefault, sizeof kCanonDefault);
  else
    prWrite(p, kHpDefault, sizeof kHpDefault);
}

void prSendCounted(Printer* p, const std::uint8_t* counted) {
  if (!counted) return;
  prWrite(p, counted + 1, counted[0]);
}

void prSelectAttr(Printer* p, const Description* entries, int j) {
  if (!entries || j < 0 || j >= entries->entryCount) return;
  prSendCounted(p, entries->entries[j].attr);
}

namespace {
// A command of a head, a number of dots and a final byte.
void moveCommand(Printer* p, const char* head, std::size_t headLength, int n, char final) {
  unsigned char command[8 + 12 + 1];
  std::memcpy(command, head, headLength);
  unsigned char* q = (unsigned char*)putDecimalText((char*)command + headLength, n);
  *q++ = (unsigned char)final;
  prWrite(p, command, (std::size_t)(q - command));
}
}  // namespace

void prMoveVert(Printer* p, int dy) {
  static const char kRowOfOneDot[] = {ESC, '&', 'l', '.', '1', '6', 'C'};
  dy = (std::int16_t)dy;
  if (dy == 0) return;
  int n = dy < 0 ? -dy : dy;
  if (p->kind.canonFontAndMoves) {
    const char head[] = {(char)CSI};
    moveCommand(p, head, sizeof head, n, dy > 0 ? 'e' : 'k');
  } else if (p->kind.movesInRows) {
    // The first LaserJet moves in rows: set one row to one dot every time.
    prWrite(p, (const unsigned char*)kRowOfOneDot, sizeof kRowOfOneDot);
    const char head[] = {ESC, '&', 'a', dy > 0 ? '+' : '-'};
    moveCommand(p, head, sizeof head, n, 'R');
  } else {
    const char head[] = {ESC, '*', 'p', dy > 0 ? '+' : '-'};
    moveCommand(p, head, sizeof head, n, 'Y');
  }
}

void prFormFeed(Printer* p) { prPutc(p, 0x0C); }
