// Test support for the printer code: the sequences of each printer type as
// the printer gets them, written out row by row, so expected printer
// output can be written line by line (PRF files come from the shared
// builder).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/prf_builder.h"

// The fixed sequences of one printer type, byte for byte.
struct Family {
  int printerType;
  std::string init, reset, defaultFont;
  std::string downBefore, downAfter;  // around the dots of a move down
  std::string newline;                // CR and a move of 50 dots

  // A move of n dots down (n > 0), or nothing for 0.
  std::string down(int n) const {
    return n == 0 ? std::string() : downBefore + std::to_string(n) + downAfter;
  }
};

inline const std::vector<Family>& families() {
  static const std::string hpInit = "\x1b&l.16C\x1b&k.4H";
  static const std::string canonInit = "\x1b;\x9b" "0m\x9b" "2h\x9b" "11h\x9b" "7 I";
  static const std::string hpReset = "\x1b" "E";
  static const std::string canonReset = "\x9b" "0m\x1b(B\x1b=";
  static const std::string hpFont = "\x1b(8U\x1b(s0p10h12v0s0b3T";
  static const std::string canonFont = "\x1b(B\x9b" "0 K\x9b" "50 C\x9b" "0m\x9b" "3y";
  static const std::vector<Family> rows = {
      {0x110, hpInit, hpReset, hpFont, "\x1b&l.16C\x1b&a+", "R", "\r\x1b&l.16C\x1b&a+50R"},
      {0x111, hpInit, hpReset, hpFont, "\x1b*p+", "Y", "\r\x1b*p+50Y"},
      {0x115, hpInit, hpReset, hpFont, "\x1b*p+", "Y", "\r\x1b*p+50Y"},
      {0x118, hpInit, hpReset, hpFont, "\x1b*p+", "Y", "\r\x1b*p+50Y"},
      {0x132, canonInit, canonReset, canonFont, "\x9b", "e", "\r\x9b" "50e"},
      {0x133, canonInit, canonReset, canonFont, "\x9b", "e", "\r\x9b" "50e"},
      // a custom type with bit 6 set: HP set-up, the Canon font and moves
      {0x140, hpInit, hpReset, canonFont, "\x9b", "e", "\r\x9b" "50e"},
  };
  return rows;
}

inline Family familyFor(int printerType) {
  for (const Family& f : families())
    if (f.printerType == printerType) return f;
  std::abort();  // a type without a row
}

// The text right-aligned in a field of that many columns, as the samples
// show their number (56 but for wide samples).
inline std::string field(int width, const std::string& text) {
  return std::string(text.size() < (std::size_t)width ? width - text.size() : 0, ' ') + text;
}

inline std::string col56(const std::string& text) { return field(56, text); }
