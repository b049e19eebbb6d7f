// The text of a width table, as the compile reads it, the text conversion
// writes it and the width tables made from fonts are printed: between
// braces, 25 values to a line, each line after the first beginning with a
// blank, ended by a line feed.
#pragma once

#include <cstddef>

#include "pendrel/prf/description.h"

// Room for the text of a table: "{", up to 256 numbers of up to 11
// characters, each with a separator of up to two, "}" and a line feed, and
// a CR for each line end in the text stream's form.
constexpr std::size_t kWidthTableTextMax = 1 + kWidthEntries * 13 + 2 + kWidthEntries / 25 + 1;

// The text of the first count widths (at most 256) at out, which has room
// for kWidthTableTextMax; returns its length and writes no terminator.
// With textStream, each line end as the PRT text stream writes it
// (runtime/line_ends.h), else a line feed alone.
std::size_t formatWidthTable(const int* widths, int count, char* out, bool textStream = false);

// The same of a table as a PRF file holds it: count 16-bit entries, low
// byte first, at words. Where every entry is below kTableDecimals (0 to
// 1023, as a font's widths in dots mostly are), found by one test of all
// their high bytes at once, each is written from the decimal table with no
// test of its own, a whole line without a loop (see bench/README.md).
std::size_t formatPrfWidthTable(const unsigned char* words, int count, char* out,
                                bool textStream);

// The same with each entry's test of its size (putDecimalAndBlank): the
// plain form of formatPrfWidthTable, which the tests hold it to.
std::size_t formatPrfWidthTablePlain(const unsigned char* words, int count, char* out,
                                     bool textStream);
