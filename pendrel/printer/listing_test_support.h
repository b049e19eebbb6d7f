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
};

inline Family familyFor(int printerType) {
  Family f;
  bool canonSetUpAndReset = (printerType & 0x60) == 0x20;
  bool canonFontAndMoves = (printerType & 0x60) != 0;
  f.init = canonSetUpAndReset ? std::string("\x1b;\x9b" "0m\x9b" "2h\x9b" "11h\x9b" "7 I")
                              : std::string("\x1b&l.16C\x1b&k.4H");
  f.reset = canonSetUpAndReset ? std::string("\x9b" "0m\x1b(B\x1b=") : std::string("\x1b" "E");
  f.defaultFont = canonFontAndMoves
                      ? std::string("\x1b(B\x9b" "0 K\x9b" "50 C\x9b" "0m\x9b" "3y")
                      : std::string("\x1b(8U\x1b(s0p10h12v0s0b3T");
  if (canonFontAndMoves)
    f.newline = "\r\x9b" "50e";
  else if (printerType == 0x110)
    f.newline = "\r\x1b&l.16C\x1b&a+50R";
  else
    f.newline = "\r\x1b*p+50Y";
  return f;
}

// The text right-aligned in 56 columns, as the samples show their number.
inline std::string col56(const std::string& text) {
  return std::string(text.size() < 56 ? 56 - text.size() : 0, ' ') + text;
}
