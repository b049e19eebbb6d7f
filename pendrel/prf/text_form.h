// The text form of a byte: the one writer of the forms in which bytes of a
// description are written as text. Two forms:
//
// - The PRT string form, in which the text conversion writes a counted
//   string between quotes, so that the compile reads the same bytes back:
//   a double quote as two, a backslash as two, ESC as \e, and every byte
//   below 0x20 or from 0x7F on as a backslash and three decimal digits
//   (\007, \255).
// - The shown form, in which the listing and the checker show the bytes of
//   a commentary, a name or a printer string, so that text is shown and
//   never obeyed: a control byte (below 0x20, or 0x7F) appears as it would
//   be written in a description, ESC as \e and any other as \ddd; for the
//   Canon family, whose printers take 0x80 to 0x9F as controls, those
//   bytes too (the listing shows them so on paper for both families).
//   Every other byte, the quote and the backslash included, stands for
//   itself.
#pragma once

#include <cstddef>

enum class TextForm { kPrtString, kShown, kShownCanon };

inline TextForm shownForm(bool canon) { return canon ? TextForm::kShownCanon : TextForm::kShown; }

// Room the text form of one byte may take.
constexpr int kTextFormMax = 4;

// Whether byte c is written as an escape (\e or \ddd).
inline bool textFormEscapes(unsigned char c, TextForm form) {
  if (c < 0x20 || c == 0x7F) return true;
  if (form == TextForm::kPrtString) return c >= 0x80;
  return form == TextForm::kShownCanon && c >= 0x80 && c <= 0x9F;
}

// The text form of c at out (room for kTextFormMax); returns its length,
// writes no terminator.
inline int textFormOfByte(char* out, unsigned char c, TextForm form) {
  if (!textFormEscapes(c, form)) {
    out[0] = (char)c;
    if (form != TextForm::kPrtString || (c != '"' && c != '\\')) return 1;
    out[1] = (char)c;
    return 2;
  }
  out[0] = '\\';
  if (c == 0x1B) {
    out[1] = 'e';
    return 2;
  }
  out[1] = (char)('0' + c / 100);
  out[2] = (char)('0' + c / 10 % 10);
  out[3] = (char)('0' + c % 10);
  return 4;
}

// The text form of the n bytes at text, terminated, into out (capacity
// bytes with the terminator; at least 1). Only whole forms are written:
// what does not fit is left out. Returns the characters written.
std::size_t textFormOf(char* out, std::size_t capacity, const unsigned char* text, std::size_t n,
                       TextForm form);
