#include "tavlet/swap.h"

#include <cstdio>

namespace {
constexpr unsigned kWordMask = 0xFFFF;
constexpr unsigned kFirstNegative = 0x8000;  // signed 16-bit positions end here

PrdResult ok(unsigned value) { return PrdResult{PrdFault::none, value, 0}; }
PrdResult fault(PrdFault f, unsigned value, unsigned position) {
  return PrdResult{f, value, position};
}
}  // namespace

PrdResult readPrdWord(const PrdBytes& f, unsigned position) {
  position &= kWordMask;
  if (position >= kFirstNegative) return fault(PrdFault::positionTooHigh, 0, position);
  // Both bytes must be there: with a size of 0xC1, the word at 0xC0 is refused.
  if (position + 2 > f.size) return fault(PrdFault::fileTooShort, 0, position);
  return ok((unsigned)f.data[position] | (unsigned)f.data[position + 1] << 8);
}

PrdResult readSwapOffset(const PrdBytes& f) { return readPrdWord(f, kSwapOffsetPos); }

PrdResult computeSwapOffset(const PrdBytes& f) {
  PrdResult blockCount = readPrdWord(f, kBlockCountPos);
  if (blockCount.fault != PrdFault::none) return blockCount;
  PrdResult fcdb = readPrdWord(f, kFcdbPos);
  if (fcdb.fault != PrdFault::none) return fcdb;
  if (fcdb.value & 0xF) return fault(PrdFault::fcdbNotMultiple, fcdb.value, kFcdbPos);

  // Entries are 4 bytes apart and the last one is wanted: a blockCount of 3 gives 0x102 + 8 =
  // 0x10A. A blockCount of 0 wraps around, and the mask turns it into 0xFE.
  unsigned entryPos = (kBlockTablePos + 4 * (blockCount.value - 1)) & kWordMask;
  PrdResult blockOffset = readPrdWord(f, entryPos);
  if (blockOffset.fault != PrdFault::none) return blockOffset;

  // The sum may pass 16 bits; readPrdWord masks it, so 0xFC00 + 0x950 acts as 0x550.
  unsigned block = fcdb.value + blockOffset.value;
  PrdResult recordCount = readPrdWord(f, block + 2);
  if (recordCount.fault != PrdFault::none) return recordCount;

  // Skips 4 bytes and 18 for each record: a block at 0x550 with 2 records has its text at 0x578.
  unsigned start = (block + 4 + 18 * recordCount.value) & kWordMask;
  if (start >= kFirstNegative) return fault(PrdFault::positionTooHigh, 0, start);
  unsigned x = start;  // the position of the byte looked at
  for (;; x++) {
    if (x >= kFirstNegative) return fault(PrdFault::textTooLong, 0, start);
    if (x >= f.size) return fault(x == start ? PrdFault::textPastEnd : PrdFault::textNoEnd, 0, start);
    if (f.data[x] == 0) break;
  }
  // Adding 16 rather than 15 counts the zero byte as part of the text: a zero at 0x56F gives
  // 0x570, one at 0x570 gives 0x580.
  unsigned swapOffset = (x + 16) & ~0xFu & kWordMask;
  if (swapOffset >= kFirstNegative) return fault(PrdFault::positionTooHigh, 0, swapOffset);
  return ok(swapOffset);
}

// The text is cut to fit size, terminating zero included.
void prdFaultMessage(const PrdResult& r, char* buf, std::size_t size) {
  const char* prefix = "Error in the .prd file: ";
  switch (r.fault) {
    case PrdFault::none:
      std::snprintf(buf, size, "%s", "");
      break;
    case PrdFault::fileTooShort:
      std::snprintf(buf, size, "%sthe file ends before the word at %X hex\n", prefix, r.position);
      break;
    case PrdFault::fcdbNotMultiple:
      std::snprintf(buf, size, "%sFCDB (%X hex) is not an even multiple of 16\n", prefix, r.value);
      break;
    case PrdFault::positionTooHigh:
      std::snprintf(buf, size, "%sthe computed position %X hex is 8000 hex or more\n", prefix,
                    r.position);
      break;
    case PrdFault::textPastEnd:
      std::snprintf(buf, size, "%sthe block text at %X hex lies past the end of the file\n",
                    prefix, r.position);
      break;
    case PrdFault::textNoEnd:
      std::snprintf(buf, size,
                    "%sthe block text at %X hex has no 0x00 before the end of the file\n", prefix,
                    r.position);
      break;
    case PrdFault::textTooLong:
      std::snprintf(buf, size, "%sthe block text at %X hex runs past 7FFF hex\n", prefix,
                    r.position);
      break;
  }
}

int prdFaultStatus(PrdFault fault) {
  if (fault == PrdFault::none) return 0;
  return fault == PrdFault::fcdbNotMultiple ? 255 : 1;
}
