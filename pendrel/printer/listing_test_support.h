// Test support for the printer code: the sequences of each command family
// as the tables of the command set give them, so expected printer output
// can be written line by line (PRF files come from the shared builder).
#pragma once

#include <string>
#include <vector>

#include "tests/support/prf_builder.h"

// The fixed sequences of one printer type, byte for byte.
struct Family {
  std::string init, reset, defaultFont, newline;
  int printerType;

  // A move of n dots down (n > 0), or nothing for 0.
  std::string down(int n) const {
    if (n == 0) return "";
    std::string dots = std::to_string(n);
    if ((printerType & 0x60) != 0) return "\x9b" + dots + "e";
    if (printerType == 0x110) return "\x1b&l.16C\x1b&a+" + dots + "R";
    return "\x1b*p+" + dots + "Y";
  }
};

inline Family familyFor(int printerType) {
  Family f;
  f.printerType = printerType;
  bool canonSetUpAndReset = (printerType & 0x60) == 0x20;
  bool canonFontAndMoves = (printerType & 0x60) != 0;
  f.init = canonSetUpAndReset ? std::string("\x1b;\x9b" "0m\x9b" "2h\x9b" "11h\x9b" "7 I")
                              : std::string("\x1b&l.16C\x1b&k.4H");
  f.reset = canonSetUpAndReset ? std::string("\x9b" "0m\x1b(B\x1b=") : std::string("\x1b" "E");
  f.defaultFont = canonFontAndMoves
                      ? std::string("\x1b(B\x9b" "0 K\x9b" "50 C\x9b" "0m\x9b" "3y")
                      : std::string("\x1b(8U\x1b(s0p10h12v0s0b3T");
  f.newline = "\r" + f.down(50);
  return f;
}

// The text right-aligned in a field of that many columns, as the samples
// show their number (56 but for wide samples).
inline std::string field(int width, const std::string& text) {
  return std::string(text.size() < (std::size_t)width ? width - text.size() : 0, ' ') + text;
}

inline std::string col56(const std::string& text) { return field(56, text); }
