// The text of a width table, as the compile reads it, the text conversion
// writes it and the width tables made from fonts are printed: between
// braces, 25 values to a line, each line after the first beginning with a
// blank, ended by a line feed.
#pragma once

#include <cstddef>

#include "pendrel/prf/description.h"

// Room for the text of a table: "{", up to 256 numbers of up to 11
// characters, each with a separator of up to two, "}" and a line feed.
constexpr std::size_t kWidthTableTextMax = 1 + kWidthEntries * 13 + 2;

// The text of the first count widths (at most 256) at out, which has room
// for kWidthTableTextMax; returns its length and writes no terminator.
std::size_t formatWidthTable(const int* widths, int count, char* out);
