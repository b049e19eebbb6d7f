// The PRD header fields the tool uses and the swap word computed from them.
// The computations work on the file's first bytes, read once into memory,
// and know nothing of the dialogue, so tests and fuzz harnesses drive them
// over bytes of their own. Positions are 16-bit values computed modulo
// 65536 and used as signed file positions: a value of 0x8000 or more is
// refused, never read, so no byte past 0x8000 (the end of a word at
// 0x7FFF) matters.
#pragma once

#include <cstddef>

// Fixed offsets of the header words the tool reads and writes.
constexpr unsigned kBlockCountPos = 0x00C0;
constexpr unsigned kFcdbPos = 0x00D0;
constexpr unsigned kSwapOffsetPos = 0x00DA;
constexpr unsigned kBlockTablePos = 0x0102;

// How much of a file the computations can reach: to the end of a word at
// 0x7FFF.
constexpr std::size_t kPrdReachBytes = 0x8001;

// The first bytes of a PRD file (up to kPrdReachBytes of them).
struct PrdBytes {
  const unsigned char* data;
  std::size_t size;
};

// What stopped a computation. Every fault but none leaves the file as it was.
enum class PrdFault {
  none,
  fileTooShort,     // the file ends before the word at position
  fcdbNotMultiple,  // value is FCDB, not a multiple of 16
  positionTooHigh,  // a computed position (position) is 0x8000 or more
  textPastEnd,      // the block text would start (position) past the end
  textNoEnd,        // no 0x00 after the text start (position) before the end
  textTooLong,      // the text from position runs past 0x7FFF
};

struct PrdResult {
  PrdFault fault;
  unsigned value;     // the word read or computed (FCDB for fcdbNotMultiple)
  unsigned position;  // where the fault lies, for the message
};

// The little-endian word at a 16-bit position.
PrdResult readPrdWord(const PrdBytes& f, unsigned position);

// The current swapOffset (the word at 0xDA).
PrdResult readSwapOffset(const PrdBytes& f);

// The swapOffset that makes the file swappable: the end of the last block's
// text rounded up to a multiple of 16.
PrdResult computeSwapOffset(const PrdBytes& f);

// The one-line message for a fault, ending in a line feed (for the FCDB
// fault, the text the tool has always printed). Empty for PrdFault::none.
void prdFaultMessage(const PrdResult& r, char* buf, std::size_t size);

// The exit status for a fault: 255 for the FCDB error, 1 for the others.
int prdFaultStatus(PrdFault fault);
