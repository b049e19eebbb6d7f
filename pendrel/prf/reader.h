// The token reader for description text and the profile: white space,
// single characters, integers, strings, escape processing, and the
// parse-error report with which every reader stops on bad input. A read
// that fails returns false with its error; the caller reports it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pendrel/prf/source.h"

// A parse error: what reportParseError prints.
struct ParseError {
  const char* message = nullptr;
  // A line that a limit's check gives before the message ("Too many fonts:
  // there must be 100 or less\n"), or empty.
  char lead[96] = "";
  std::size_t place = 0;    // where the failing token begins
  std::size_t context = 0;  // where the bytes shown after the message begin
  bool withContext = true;  // false for a token that ran to the end of the input
};

// Records message as the error of the token read last (in->tokenStart),
// with the bytes from the input's position as its context; returns false.
bool parseFailed(ParseError* error, const char* message, const Source* in);

// The same without the bytes that follow, for a token that ran to the end
// of the input (a string that never closes).
bool parseFailedWithoutContext(ParseError* error, const char* message, const Source* in);

// The report: the lead, the message, then (with an input) "\njust before: "
// and up to 100 bytes from the context, stopping at 0x1A, in their text
// form but for CR, LF and TAB, and a line end unless the last of them was
// LF; for an input with a name, then the line
// "NAME:LINE:COLUMN: error: MESSAGE" naming the place, on a line of its
// own.
void reportParseError(const ParseError& error, const Source* in);

// A warning at a place of a text: "FILE:LINE:COLUMN: warning: TEXT" on a
// line of its own, the form the error's place takes; "warning: TEXT" for
// a text without a name.
void reportWarningAt(const char* file, TextPlace place, const char* text);

bool isWhite(int c);
void skipWhite(Source* in);

// Each token operation below sets in->tokenStart to where its token
// begins, after the white space before it.

// After white space: true if the next byte is expected (consumed only when
// consume is set); false at the end of the input.
bool expectChar(int expected, Source* in, bool consume);

// One integer token, taken modulo 65536 as signed.
bool readInteger(Source* in, std::int16_t* value, ParseError* error);

// The same token's value as written, for a field that checks its range:
// exact up to kIntegerBeyond in size, and kIntegerBeyond (negated after a
// minus sign) for any larger number.
constexpr std::int32_t kIntegerBeyond = 2147483647;
bool readIntegerAsWritten(Source* in, std::int32_t* value, ParseError* error);

// count integer tokens in a row, as readIntegerAsWritten reads them, each
// kept as its low 16 bits in the PRF form, two bytes low byte first, at
// words (a width table); one outside low..high as written is the error
// message, at its place.
bool readWordsInRange(Source* in, unsigned char* words, int count, std::int32_t low,
                      std::int32_t high, const char* message, ParseError* error);

// One string token, quoted or not, into dest (capacity bytes with the
// terminator); what does not fit is read and dropped. *length is the length
// of the token's text, which a 0x00 inside it ends; it may exceed
// capacity - 1.
bool readString(Source* in, char* dest, std::size_t capacity, std::size_t* length,
                ParseError* error);

// The same a byte run at a time: a quoted token's runs each searched for a
// quote, 0x1A and 0x00, an unquoted token by unquotedEndPlain. The plain
// form of readString, which the tests hold it to: readString takes the
// usual quoted token, which holds no 0x00 and no 0x1A, by its quotes alone
// and looks for the other two in it once, the token whole (figures in
// bench/README.md).
bool readStringPlain(Source* in, char* dest, std::size_t capacity, std::size_t* length,
                     ParseError* error);

// Where an unquoted string token from p ends: at its first white space,
// 0x1A or semicolon, or at end. Eight bytes at a time where words allow
// (pendrel/prf/scan.h), as a name is mostly letters; unquotedEndPlain, a
// byte at a time, is its plain form, which the tests hold it to (figures
// in bench/README.md).
const unsigned char* unquotedEnd(const unsigned char* p, const unsigned char* end);
const unsigned char* unquotedEndPlain(const unsigned char* p, const unsigned char* end);

// An escape that is none (a backslash and a character other than e, a
// backslash or a digit) keeps its character; a string holds at most this
// many.
constexpr int kMaxUnknownEscapes = 128;

// Escape processing of a terminated text into a counted string of 256
// bytes (length byte and up to 255 bytes). The character of each unknown
// escape goes to unknown (room for kMaxUnknownEscapes); returns how many.
// With oddNumber, *oddNumber is set when a numeric escape is read otherwise
// than written (not three digits of at most 255), and left as it was when
// none is.
int parseEscapes(const char* text, std::uint8_t* counted, unsigned char* unknown,
                 bool* oddNumber = nullptr);

// A numeric escape's value from its digits at p up to stop (its three
// characters, or fewer where the text ends): the digits up to the first
// byte that is none. *odd is set when they are not three or give more than
// 255. A digit at a time: the plain form of numericEscape.
inline int numericEscapePlain(const unsigned char* p, const unsigned char* stop, bool* odd) {
  int value = 0;
  const unsigned char* digits = p;
  for (; p < stop && *p >= '0' && *p <= '9'; p++) value = value * 10 + (*p - '0');
  if (p - digits != 3 || value > 255) *odd = true;
  return value;
}

// The same with the usual three digits read at once, which the tests hold
// to the plain form: a printer string is full of \ddd escapes (see
// bench/README.md).
inline int numericEscape(const unsigned char* p, const unsigned char* stop, bool* odd) {
  auto digit = [](unsigned char c) { return (unsigned)(c - '0') < 10; };
  if (stop - p == 3 && digit(p[0]) && digit(p[1]) && digit(p[2])) {
    int value = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
    if (value > 255) *odd = true;
    return value;
  }
  return numericEscapePlain(p, stop, odd);
}

// The compile's warning for an unknown escape's character (in its text
// form when it is a control byte).
void printEscapeWarning(unsigned char c);

// Decimal value of the text's beginning, wrapping in 16 bits.
std::int16_t decimalValue(const char* text);
