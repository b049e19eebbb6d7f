/*
 * Builds the printer's control sequences and adds them to the job through prPrintf, prWrite and
 * prPutc, so nothing is sent until prFinish. Flags in the printer's kind choose the command set:
 * one for setting up and resetting, others for fonts and moves. Vertical moves are first composed
 * in a buffer, then added in one write.
 */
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

// An index past the table falls back to font 0; a negative index or an empty table gives the
// built-in default. With 3 fonts, 5 selects font 0 and -1 the default.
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

// The first byte is the length, so a string may hold NUL or LF, and prWrite adds both unchanged.
void prSendCounted(Printer* p, const std::uint8_t* counted) {
  if (!counted) return;
  prWrite(p, counted + 1, counted[0]);
}

// Unlike prSelectFont, a bad index adds nothing.
void prSelectAttr(Printer* p, const Description* entries, int j) {
  if (!entries || j < 0 || j >= entries->entryCount) return;
  prSendCounted(p, entries->entries[j].attr);
}

namespace {
// A command of a head, a number of dots and a final byte, at out.
unsigned char* moveCommand(unsigned char* out, const char* head, std::size_t headLength, int n,
                           char final) {
  std::memcpy(out, head, headLength);
  unsigned char* q = (unsigned char*)putDecimalText((char*)out + headLength, n);
  *q++ = (unsigned char)final;
  return q;
}
}  // namespace

// Returns the length written at out, without a terminator, or 0 for no move. Outside the two
// special kinds, -12 gives ESC*p-12Y, 7 bytes.
std::size_t prMoveVertText(const Printer* p, int dy, unsigned char* out) {
  static const char kRowOfOneDot[] = {ESC, '&', 'l', '.', '1', '6', 'C'};
  // Only the low 16 bits count: 65536 becomes 0 and moves nothing.
  dy = (std::int16_t)dy;
  if (dy == 0) return 0;
  int n = dy < 0 ? -dy : dy;
  unsigned char* end;
  if (p->kind.canonFontAndMoves) {
    const char head[] = {(char)CSI};
    end = moveCommand(out, head, sizeof head, n, dy > 0 ? 'e' : 'k');
  } else if (p->kind.movesInRows) {
    // The first LaserJet moves in rows: set one row to one dot every time.
    std::memcpy(out, kRowOfOneDot, sizeof kRowOfOneDot);
    const char head[] = {ESC, '&', 'a', dy > 0 ? '+' : '-'};
    // Starts behind the row setting, so the returned length covers both commands.
    end = moveCommand(out + sizeof kRowOfOneDot, head, sizeof head, n, 'R');
  } else {
    const char head[] = {ESC, '*', 'p', dy > 0 ? '+' : '-'};
    end = moveCommand(out, head, sizeof head, n, 'Y');
  }
  return (std::size_t)(end - out);
}

void prMoveVert(Printer* p, int dy) {
  unsigned char command[kPrMoveBytes];
  std::size_t n = prMoveVertText(p, dy, command);
  if (n > 0) prWrite(p, command, n);
}

void prFormFeed(Printer* p) { prPutc(p, 0x0C); }
