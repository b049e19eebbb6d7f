// A walk over a PRF file that the text-to-PRF conversion wrote: checks its
// structure (the version it chooses among them) and tells whether it meets
// the conditions under which its text form converts back to the same
// bytes (names and the commentary without 0x1A or a line feed that no
// carriage return comes before, within their limits; strings within the
// raw-string limit; a colour/attribute section present).
#pragma once

#include <string>

namespace fuzz {

struct PrfShape {
  int version = -1;
  int fonts = 0;
  int colorAttrs = -1;  // -1: no section
  bool roundTrips = true;
};

class PrfCursor {
 public:
  explicit PrfCursor(const std::string& b) : bytes_(b) {}
  bool atEnd() const { return pos_ >= bytes_.size(); }
  int byte() { return atEnd() ? -1 : (unsigned char)bytes_[pos_++]; }
  int word() {  // signed, or a value below -32768 at the end
    int lo = byte(), hi = byte();
    if (lo < 0 || hi < 0) return -100000;
    return (short)(unsigned short)(lo | hi << 8);
  }
  // A terminated text into t; false if the file ends first.
  bool text(std::string* t) {
    t->clear();
    for (int c; (c = byte()) != 0;) {
      if (c < 0) return false;
      *t += (char)c;
    }
    return true;
  }
  bool counted(std::string* s) {
    int n = byte();
    if (n < 0 || pos_ + n > bytes_.size()) return false;
    *s = bytes_.substr(pos_, (std::size_t)n);
    pos_ += (std::size_t)n;
    return true;
  }

 private:
  const std::string& bytes_;
  std::size_t pos_ = 0;
};

// A text copied as it is, within the compile's limit for it.
inline bool textRoundTrips(const std::string& t, std::size_t limit) {
  if (t.size() > limit) return false;
  for (std::size_t i = 0; i < t.size(); i++) {
    if (t[i] == 0x1A) return false;
    if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) return false;
  }
  return true;
}

inline bool nameRoundTrips(const std::string& n) { return textRoundTrips(n, 79); }

// The length of the string token the text form of s reads back as.
inline bool countedRoundTrips(const std::string& s) {
  int cost = 0;
  for (unsigned char c : s) {
    if (c == '\\' || c == 0x1B)
      cost += 2;
    else if (c >= 0x20 && c <= 0x7E)
      cost += 1;
    else
      cost += 4;
  }
  return cost <= 255;
}

inline bool commentaryRoundTrips(const std::string& t) { return textRoundTrips(t, 255); }

// False when the bytes are not a well-formed file of the writer.
inline bool walkPrf(const std::string& bytes, PrfShape* shape) {
  PrfCursor in(bytes);
  std::string t, s;
  if (!in.text(&t)) return false;
  if (!commentaryRoundTrips(t)) shape->roundTrips = false;
  if (in.byte() != 0x1A) return false;
  shape->version = in.byte();
  if (shape->version != 2 && shape->version != 4) return false;
  if (shape->version >= 3 && in.byte() != 0) return false;
  int entries = shape->version >= 3 ? 256 : 128;
  shape->fonts = in.byte();
  int tables = in.byte();
  if (shape->fonts < 0 || shape->fonts > 100 || tables < 0) return false;
  int proportional = 0;
  for (int i = 0; i < shape->fonts; i++) {
    if (!in.text(&t)) return false;
    if (!nameRoundTrips(t)) shape->roundTrips = false;
    in.byte();  // height
    in.byte();  // style
    in.word();  // extraWord
    int pitch = in.word();
    if (in.byte() < 0) return false;  // modeFlag
    if (!in.counted(&s)) return false;
    if (!countedRoundTrips(s)) shape->roundTrips = false;
    if (!in.counted(&s)) return false;
    if (!countedRoundTrips(s)) shape->roundTrips = false;
    if (pitch <= 0) {
      if (pitch != -proportional) return false;  // tables numbered 0, -1, -2, ...
      proportional++;
      for (int e = 0; e < entries; e++)
        if (in.word() < -32768) return false;
    }
  }
  if (tables != proportional) return false;
  // Version 2 where it fits: at most 15 fonts, and no table of 256 entries
  // (every table of a version 4 file has them).
  bool fits2 = shape->fonts <= 15 && (shape->version == 2 || proportional == 0);
  if ((shape->version == 2) != fits2) return false;
  if (in.atEnd()) {
    shape->roundTrips = false;  // the text always has a count line
    return true;
  }
  shape->colorAttrs = in.byte();
  if (shape->colorAttrs > 15) return false;
  for (int j = 0; j < shape->colorAttrs; j++) {
    if (!in.text(&t)) return false;
    if (!nameRoundTrips(t)) shape->roundTrips = false;
    if (in.byte() < 0) return false;  // number
    if (!in.counted(&s)) return false;
    if (!countedRoundTrips(s)) shape->roundTrips = false;
    if (!in.counted(&s)) return false;
    if (!countedRoundTrips(s)) shape->roundTrips = false;
  }
  return in.atEnd();
}

}  // namespace fuzz
