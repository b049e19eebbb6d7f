// The text form in which the listing and the checker show bytes of a
// commentary, a name or a printer string, so that text is shown and never
// obeyed: a control byte (below 0x20, or 0x7F) appears as it would be
// written in a description, ESC as \e and any other as a backslash and
// three decimal digits (\007). For the Canon family, whose printers take
// 0x80 to 0x9F as controls, those bytes are shown the same way. Every other
// byte, the backslash included, stands for itself.
#pragma once

#include <cstddef>

// Room the text form of one byte may take.
constexpr int kTextFormMax = 4;

// Whether byte c is shown as an escape rather than as itself.
bool textFormEscapes(unsigned char c, bool canon);

// The text form of c at out (room for kTextFormMax); returns its length,
// writes no terminator.
int textFormOfByte(char* out, unsigned char c, bool canon);

// The text form of the n bytes at text, terminated, into out (capacity
// bytes with the terminator; at least 1). Only whole forms are written:
// what does not fit is left out. Returns the characters written.
std::size_t textFormOf(char* out, std::size_t capacity, const unsigned char* text, std::size_t n,
                       bool canon);
