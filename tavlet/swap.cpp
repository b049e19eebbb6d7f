#include "tavlet/swap.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr unsigned kWordMask = 0xFFFF;
constexpr unsigned kFirstNegative = 0x8000;  // signed 16-bit positions end here

PrdResult ok(unsigned value) { return PrdResult{PrdFault::none, value, 0}; }
PrdResult fault(PrdFault f, unsigned value, unsigned position) {
  return PrdResult{f, value, position};
}

// A read that gave no byte: the end of the file, or a read that failed,
// which is never taken for an end.
PrdResult noByte(Stream* s, PrdFault f, unsigned position) {
  if (streamReadError(s)) return fault(PrdFault::readFailed, (unsigned)streamReadError(s), position);
  return fault(f, 0, position);
}
}  // namespace

PrdResult readPrdWord(Stream* s, unsigned position) {
  position &= kWordMask;
  if (position >= kFirstNegative) return fault(PrdFault::positionTooHigh, 0, position);
  if (!streamSeek(s, (long)position)) return fault(PrdFault::fileTooShort, 0, position);
  int low = streamGetc(s);
  int high = low < 0 ? -1 : streamGetc(s);
  if (high < 0) return noByte(s, PrdFault::fileTooShort, position);
  return ok((unsigned)low | (unsigned)high << 8);
}

PrdResult readSwapOffset(Stream* s) { return readPrdWord(s, kSwapOffsetPos); }

PrdResult computeSwapOffset(Stream* s) {
  PrdResult blockCount = readPrdWord(s, kBlockCountPos);
  if (blockCount.fault != PrdFault::none) return blockCount;
  PrdResult fcdb = readPrdWord(s, kFcdbPos);
  if (fcdb.fault != PrdFault::none) return fcdb;
  if (fcdb.value & 0xF) return fault(PrdFault::fcdbNotMultiple, fcdb.value, kFcdbPos);

  unsigned entryPos = (kBlockTablePos + 4 * (blockCount.value - 1)) & kWordMask;
  PrdResult blockOffset = readPrdWord(s, entryPos);
  if (blockOffset.fault != PrdFault::none) return blockOffset;

  unsigned block = fcdb.value + blockOffset.value;
  PrdResult recordCount = readPrdWord(s, block + 2);
  if (recordCount.fault != PrdFault::none) return recordCount;

  unsigned start = (block + 4 + 18 * recordCount.value) & kWordMask;
  if (start >= kFirstNegative) return fault(PrdFault::positionTooHigh, 0, start);
  if (!streamSeek(s, (long)start)) return fault(PrdFault::textPastEnd, 0, start);
  unsigned x = start;  // the position of the byte about to be read
  for (;;) {
    if (x >= kFirstNegative) return fault(PrdFault::textTooLong, 0, start);
    int c = streamGetc(s);
    if (c < 0) return noByte(s, x == start ? PrdFault::textPastEnd : PrdFault::textNoEnd, start);
    if (c == 0) break;
    x++;
  }
  unsigned swapOffset = (x + 16) & ~0xFu & kWordMask;
  if (swapOffset >= kFirstNegative) return fault(PrdFault::positionTooHigh, 0, swapOffset);
  return ok(swapOffset);
}

bool writeSwapOffset(Stream* s, unsigned value) {
  if (!streamSeek(s, (long)kSwapOffsetPos)) return false;
  // Each byte is handed on by itself, so a failed first one stops the second.
  streamPutc(s, (int)(value & 0xFF));
  if (!streamFlush(s)) return false;
  streamPutc(s, (int)(value >> 8 & 0xFF));
  return streamFlush(s);
}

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
    case PrdFault::readFailed:
      std::snprintf(buf, size, "Error reading the .prd file: %s\n", std::strerror((int)r.value));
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
