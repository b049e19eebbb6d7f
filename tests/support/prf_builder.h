// PRF files built in code: field by field with Prf, or whole from a list of
// fonts and entries with prfFile; and the demo description that every
// suite knows, as text, as its 32-byte PRF file and as the text written
// back from it.
#pragma once

#include <string>
#include <vector>

// PRF bytes, field by field.
struct Prf {
  std::string bytes;
  Prf& byte(int v) {
    bytes += (char)(v & 0xFF);
    return *this;
  }
  Prf& word(int v) { return byte(v).byte(v >> 8); }
  Prf& text(const std::string& t) {
    bytes += t;
    return byte(0);
  }
  Prf& counted(const std::string& s) {
    byte((int)s.size());
    bytes += s;
    return *this;
  }
  Prf& raw(const std::string& s) {
    bytes += s;
    return *this;
  }
};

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

// A PRF file of the given version; the colour/attribute section is written
// only when colorSection is set (a count of 0 is then written for none).
inline std::string prfFile(int version, const std::string& commentary,
                           const std::vector<TestFont>& fonts,
                           const std::vector<TestColorAttr>& colors = {},
                           bool colorSection = true) {
  Prf p;
  p.text(commentary).byte(0x1A).byte(version);
  if (version >= 3) p.byte(0);
  int tables = 0;
  for (const TestFont& f : fonts) tables += f.pitch <= 0;
  p.byte((int)fonts.size()).byte(tables);
  for (const TestFont& f : fonts) {
    p.text(f.name).byte(f.height).byte(f.style).word(f.extraWord).word(f.pitch).byte(f.modeFlag);
    p.counted(f.select).counted(f.comment);
    if (f.pitch <= 0)
      for (int w : f.widths) p.word(w);
  }
  if (colorSection) {
    p.byte((int)colors.size());
    for (const TestColorAttr& c : colors) p.text(c.name).byte(c.number).counted(c.attr).counted(c.comment);
  }
  return p.bytes;
}

inline std::vector<int> widthRun(int count, int first) {
  std::vector<int> w;
  for (int i = 0; i < count; i++) w.push_back(first + i);
  return w;
}

// The demo: one font Courier, 50 dots, pitch 30, select string ESC ( s 3 T.
const char kDemoTokens[] = "Demo\n1\nCourier\n50\n0\n0\n30\n0\n\"\\e(s3T\"\n\"\"\n0\n";
const std::string kDemoPrf("Demo\0\x1A\x02\x01\0Courier\0\x32\0\0\0\x1E\0\0\x05\x1B(s3T\0\0", 32);
const char kDemoText[] = "\"Demo\"\r\n1\r\nCourier 50 0 0 30 0 \"\\e(s3T\" \"\"\r\n0\r\n";
