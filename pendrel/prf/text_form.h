// The text form of a byte: the one writer of the forms in which bytes of a
// description are written as text. Two forms:
//
// - The PRT string form, in which the text conversion writes a counted
//   string between quotes, so that the compile reads the same bytes back:
//   a double quote as two, a backslash as two, ESC as \e, and every byte
//   below 0x20 or from 0x7F on as a backslash and three decimal digits
//   (\007, \255).
// - The shown form, in which the console, the listing and the checker show
//   the bytes of a commentary, a name or a printer string, so that text is
//   shown and never obeyed: a control byte (below 0x20, 0x7F, or 0x80 to
//   0x9F, which terminals and the Canon printers take as controls too)
//   appears as it would be written in a description, ESC as \e and any
//   other as \ddd. Every other byte, the quote and the backslash included,
//   stands for itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pendrel/prf/scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

enum class TextForm { kPrtString, kShown };

// Room the text form of one byte may take.
constexpr int kTextFormMax = 4;

// Whether byte c is written as an escape (\e or \ddd).
inline bool textFormEscapes(unsigned char c, TextForm form) {
  if (c < 0x20 || c == 0x7F) return true;
  return form == TextForm::kPrtString ? c >= 0x80 : c >= 0x80 && c <= 0x9F;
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

namespace text_form_detail {
// The PRT string form of each byte, as textFormOfByte writes it: its text
// in the first bytes of its entry, its length in the last, and in the one
// before it 1 for the double quote (kPrtQuoteShift), which the string form
// counts.
struct PrtForms {
  std::uint64_t entry[256];
};
constexpr int kPrtQuoteShift = 48;
constexpr PrtForms makePrtForms() {
  PrtForms t{};
  for (unsigned c = 0; c < 256; c++) {
    std::uint64_t text = 0, length = 0;
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text = c, length = 1;
    } else if (c == '"' || c == '\\') {
      text = c | c << 8, length = 2;
    } else if (c == 0x1B) {
      text = '\\' | std::uint64_t{'e'} << 8, length = 2;
    } else {
      text = '\\' | ('0' + c / 100) << 8 | ('0' + c / 10 % 10) << 16 | ('0' + c % 10) << 24;
      length = 4;
    }
    t.entry[c] = text | length << 56 | std::uint64_t{c == '"'} << kPrtQuoteShift;
  }
  return t;
}
inline constexpr PrtForms kPrtForms = makePrtForms();
}  // namespace text_form_detail

// The PRT string form of c from a table, as textFormOfByte(out, c,
// TextForm::kPrtString) writes it, which the tests hold it to: one look-up
// instead of the tests and the digits' arithmetic of the escapes, which a
// printer string is full of (see bench/README.md). Writes kTextFormMax
// bytes at out; returns the form's length.
inline int prtStringFormOf(char* out, unsigned char c) {
  std::uint64_t e = text_form_detail::kPrtForms.entry[c];
  std::memcpy(out, &e, kTextFormMax);
  return (int)(e >> 56);
}

// The text form of the n bytes at text, terminated, into out (capacity
// bytes with the terminator; at least 1). Only whole forms are written:
// what does not fit is left out. Returns the characters written.
std::size_t textFormOf(char* out, std::size_t capacity, const unsigned char* text, std::size_t n,
                       TextForm form);

// The same a byte at a time, each form held against the room: the plain
// form of textFormOf, which the tests hold it to. textFormOf writes every
// form at once where there is room for the widest form of each byte, as
// there is for a listing's names and a finding's quoted text (see
// bench/README.md).
std::size_t textFormOfPlain(char* out, std::size_t capacity, const unsigned char* text,
                            std::size_t n, TextForm form);

// Bytes from a file on the console, in the shown form, so that no file can
// drive the terminal; with layout, CR, LF and TAB go as they are (a
// commentary's own lines, a parse error's context).
void consoleShowBytes(const unsigned char* bytes, std::size_t n, bool layout);

// Whether the PRT string form writes c as it is: no escape, no doubling.
inline bool prtStringKeeps(unsigned char c) {
  return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

// The bytes of a word (pendrel/prf/scan.h) that the PRT string form
// escapes or doubles: the first of them has its high bit set in one of
// these sums, its own from 0x80 on, that of w + 1 at 0x7F, of w - 0x20
// below 0x20, of (w ^ '"') - 1 at a quote, of (w ^ '\\') - 1 at a
// backslash; no byte before it does in any.
inline std::uint64_t prtEscapedInWord(std::uint64_t w) {
  return (w | (w - kWordOnes * 0x20) | (w + kWordOnes) | ((w ^ (kWordOnes * '"')) - kWordOnes) |
          ((w ^ (kWordOnes * '\\')) - kWordOnes)) &
         kWordHighs;
}

#if defined(__SSE2__)
// The same of sixteen bytes: bit i of the result set where byte i is
// escaped or doubled. Bytes from 0x80 on are below 0x20 as signed bytes.
inline unsigned prtEscapedInChunk(__m128i c) {
  __m128i controls = _mm_or_si128(_mm_cmplt_epi8(c, _mm_set1_epi8(0x20)),
                                  _mm_cmpeq_epi8(c, _mm_set1_epi8(0x7F)));
  __m128i doubled = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('"')),
                                 _mm_cmpeq_epi8(c, _mm_set1_epi8('\\')));
  return (unsigned)_mm_movemask_epi8(_mm_or_si128(controls, doubled));
}
#endif

// Whether any of the n bytes at p is one of values: sixteen bytes at a
// time, each tested against every value at once, where findAny (the plain
// form, which the tests hold it to) looks for each value in turn over the
// whole text; a name is tested for seven (see bench/README.md).
template <typename... Values>
bool holdsAny(const unsigned char* p, std::size_t n, Values... values) {
#if defined(__SSE2__)
  auto hits = [&](const unsigned char* at) {
    __m128i c = _mm_loadu_si128((const __m128i*)at);
    __m128i any = _mm_setzero_si128();
    ((any = _mm_or_si128(any, _mm_cmpeq_epi8(c, _mm_set1_epi8((char)values)))), ...);
    return _mm_movemask_epi8(any) != 0;
  };
  if (n >= 16) {
    for (std::size_t i = 0; i + 16 <= n; i += 16)
      if (hits(p + i)) return true;
    return hits(p + n - 16);  // the last sixteen, overlapping
  }
#endif
  for (std::size_t i = 0; i < n; i++)
    if (((p[i] == (unsigned char)values) || ...)) return true;
  return false;
}

// Room that prtStringForm needs for n bytes: the form of each, and a word
// beyond.
constexpr std::size_t prtStringFormRoom(std::size_t n) { return kTextFormMax * n + 8; }

// The PRT string form of the n bytes at bytes at out, which has room for
// prtStringFormRoom(n); returns its length and writes no terminator.
// *quotes is the count of quotes among the bytes (each doubled in the form,
// one character of the token). Sixteen bytes at a time with SSE2
// (prtEscapedInChunk), eight where words allow (prtEscapedInWord), each
// copied whole and those kept taken at once, and each other byte's form
// from the table of prtStringFormOf, the rest of the sixteen copied again
// behind it: a counted string's text is mostly bytes kept, and a printer
// string's escapes are many (see bench/README.md).
std::size_t prtStringForm(char* out, const unsigned char* bytes, std::size_t n,
                          std::size_t* quotes);

// The same a byte at a time, each byte's form as textFormOfByte writes it:
// the plain form of prtStringForm, which the tests hold it to. Needs room
// for kTextFormMax * n.
std::size_t prtStringFormPlain(char* out, const unsigned char* bytes, std::size_t n,
                               std::size_t* quotes);
