// Test support: PRD images built in code, so the swap tool's fixtures show
// their layout instead of hiding it in opaque binaries.
#pragma once

#include <cstddef>
#include <string>

// An image filled with non-zero bytes, with words and texts placed in it.
struct PrdImage {
  std::string bytes;
  explicit PrdImage(std::size_t size) : bytes(size, '\0') {
    for (std::size_t i = 0; i < size; i++) bytes[i] = (char)(0x61 + i % 23);
  }
  PrdImage& word(unsigned pos, unsigned value) {
    bytes[pos] = (char)(value & 0xFF);
    bytes[pos + 1] = (char)(value >> 8);
    return *this;
  }
  PrdImage& text(unsigned pos, const std::string& t) {
    bytes.replace(pos, t.size() + 1, t + '\0');
    return *this;
  }
  PrdImage& swap(unsigned value) { return word(0xDA, value); }
};

// The worked example: blockCount 3, FCDB 0x400, the third entry 0x150, two
// records, the text "ABC" at 0x578 with its 0x00 at 0x57B.
inline PrdImage workedPrd(unsigned swapOffset = 0) {
  PrdImage p(0x600);
  p.swap(swapOffset).word(0xC0, 3).word(0xD0, 0x400).word(0x10A, 0x150);
  p.word(0x552, 2).text(0x578, "ABC");
  return p;
}
