// Test support for the printer code: PRF files built byte by byte, and the
// sequences of each command family as the tables of the command set give
// them, so expected printer output can be written line by line.
#pragma once

#include <string>
#include <vector>

struct TestFont {
  std::string name;
  int height;
  int style;
  int extraWord;
  int pitch;
  int modeFlag;
  std::string select;
  std::string comment;
  std::vector<int> widths;  // written when pitch <= 0
};

struct TestColorAttr {
  std::string name;
  int number;
  std::string attr;
  std::string comment;
};

inline void putWord(std::string& s, int v) {
  s += (char)(v & 0xFF);
  s += (char)((v >> 8) & 0xFF);
}

inline void putCounted(std::string& s, const std::string& bytes) {
  s += (char)bytes.size();
  s += bytes;
}

// A PRF file of the given version; the colour/attribute section is written
// only when colorSection is set (a count of 0 is then written for none).
inline std::string prfFile(int version, const std::string& commentary,
                           const std::vector<TestFont>& fonts,
                           const std::vector<TestColorAttr>& colors = {},
                           bool colorSection = true) {
  std::string s = commentary;
  s += '\0';
  s += '\x1A';
  s += (char)version;
  if (version >= 3) s += '\0';
  s += (char)fonts.size();
  int tables = 0;
  for (const TestFont& f : fonts) tables += f.pitch <= 0;
  s += (char)tables;
  for (const TestFont& f : fonts) {
    s += f.name;
    s += '\0';
    s += (char)f.height;
    s += (char)f.style;
    putWord(s, f.extraWord);
    putWord(s, f.pitch);
    s += (char)f.modeFlag;
    putCounted(s, f.select);
    putCounted(s, f.comment);
    if (f.pitch <= 0)
      for (int w : f.widths) putWord(s, w);
  }
  if (colorSection) {
    s += (char)colors.size();
    for (const TestColorAttr& c : colors) {
      s += c.name;
      s += '\0';
      s += (char)c.number;
      putCounted(s, c.attr);
      putCounted(s, c.comment);
    }
  }
  return s;
}

inline std::vector<int> widthRun(int count, int first) {
  std::vector<int> w;
  for (int i = 0; i < count; i++) w.push_back(first + i);
  return w;
}

// The fixed sequences of one printer type, byte for byte.
struct Family {
  std::string init, reset, defaultFont, newline;
};

inline Family familyFor(int printerType) {
  Family f;
  bool canonA = (printerType & 0x60) == 0x20;
  bool canonB = (printerType & 0x60) != 0;
  f.init = canonA ? std::string("\x1b;\x9b" "0m\x9b" "2h\x9b" "11h\x9b" "7 I")
                  : std::string("\x1b&l.16C\x1b&k.4H");
  f.reset = canonA ? std::string("\x9b" "0m\x1b(B\x1b=") : std::string("\x1b" "E");
  f.defaultFont = canonB ? std::string("\x1b(B\x9b" "0 K\x9b" "50 C\x9b" "0m\x9b" "3y")
                         : std::string("\x1b(8U\x1b(s0p10h12v0s0b3T");
  if (canonB)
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
