// The token reader for description text and the profile: white space,
// single characters, integers, strings, escape processing, and the
// parse-error report with which every reader stops on bad input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pendrel/prf/source.h"

bool isWhite(int c);
void skipWhite(Source* in);

// Each token operation below sets in->tokenStart to where its token
// begins, after the white space before it.

// After white space: true if the next byte is expected (consumed only when
// consume is set); false at the end of the input.
bool expectChar(int expected, Source* in, bool consume);

// One integer token, taken modulo 65536 as signed.
std::int16_t readInteger(Source* in);

// The same token's value as written, for a field that checks its range:
// exact up to kIntegerBeyond in size, and kIntegerBeyond (negated after a
// minus sign) for any larger number.
constexpr std::int32_t kIntegerBeyond = 2147483647;
std::int32_t readIntegerAsWritten(Source* in);

// count integer tokens in a row, as readIntegerAsWritten reads them, each
// kept as its low 16 bits (a width table); one outside low..high as written
// is a parse error with message, at its place.
void readWordsInRange(Source* in, std::int16_t* values, int count, std::int32_t low,
                      std::int32_t high, const char* message);

// One string token, quoted or not. What does not fit dest (capacity bytes
// with the terminator) is read and dropped. Returns the length of the
// token's text, which a 0x00 inside it ends; it may exceed capacity - 1.
std::size_t readString(Source* in, char* dest, std::size_t capacity);

// Escape processing of a terminated text into a counted string of 256
// bytes (length byte and up to 255 bytes). An unknown escape is kept as
// its character, with a console warning unless warn is clear.
void parseEscapes(const char* text, std::uint8_t* counted, bool warn = true);

// The message, then (with an input) up to 100 bytes of what follows; for
// an input with a name, then the line "NAME:LINE:COLUMN: error: MESSAGE"
// naming the place of in->tokenStart, on a line of its own. Ends the
// program with status 1.
[[noreturn]] void parseError(const char* message, Source* in);

// The same report without the bytes that follow, for a token that ran to
// the end of the input (a string that never closes).
[[noreturn]] void parseErrorWithoutContext(const char* message, Source* in);

// The report of parseError without the end, for a caller that has more to
// do first.
void reportParseError(const char* message, Source* in);

// Decimal value of the text's beginning, wrapping in 16 bits.
std::int16_t decimalValue(const char* text);
