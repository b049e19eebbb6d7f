// The PRD header fields the tool uses and the swap word computed from them.
// Everything here works on an open Stream and knows nothing of the
// dialogue, so tests and fuzz harnesses can drive it over memory streams.
// Positions are 16-bit values computed modulo 65536 and used as signed file
// positions: a value of 0x8000 or more is refused, never sought.
#pragma once

#include <cstddef>

#include "runtime/stream.h"

// Fixed offsets of the header words the tool reads and writes.
constexpr unsigned kBlockCountPos = 0x00C0;
constexpr unsigned kFcdbPos = 0x00D0;
constexpr unsigned kSwapOffsetPos = 0x00DA;
constexpr unsigned kBlockTablePos = 0x0102;

// What stopped a computation. Every fault but none leaves the file as it was.
enum class PrdFault {
  none,
  fileTooShort,     // the file ends before the word at position
  fcdbNotMultiple,  // value is FCDB, not a multiple of 16
  positionTooHigh,  // a computed position (position) is 0x8000 or more
  textPastEnd,      // the block text would start (position) past the end
  textNoEnd,        // no 0x00 after the text start (position) before the end
  textTooLong,      // the text from position runs past 0x7FFF
  readFailed,       // a read failed; value is the system's errno
};

struct PrdResult {
  PrdFault fault;
  unsigned value;     // the word read or computed (FCDB for fcdbNotMultiple)
  unsigned position;  // where the fault lies, for the message
};

// Reads the little-endian word at a 16-bit position.
PrdResult readPrdWord(Stream* s, unsigned position);

// The current swapOffset (the word at 0xDA).
PrdResult readSwapOffset(Stream* s);

// The swapOffset that makes the file swappable: the end of the last block's
// text rounded up to a multiple of 16. Reads only.
PrdResult computeSwapOffset(Stream* s);

// Writes value at 0xDA, low byte first; the high byte is not written when
// the low one failed. False when a seek or write failed.
bool writeSwapOffset(Stream* s, unsigned value);

// The one-line message for a fault, ending in a line feed; the FCDB text is
// the tool has always printed. Empty for PrdFault::none.
void prdFaultMessage(const PrdResult& r, char* buf, std::size_t size);

// The exit status for a fault: 255 for the FCDB error, 1 for the others.
// (The tool names its file in the message of a failed read itself.)
int prdFaultStatus(PrdFault fault);
