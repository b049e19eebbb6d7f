// The printed font summary: loads a PRF file into the native tables and,
// by level, shows its commentary on the console (1) or prints the whole
// summary on the printer (3). Each load replaces the tables with fresh
// copies. A file that is missing, too new or damaged leaves no fonts loaded
// and is reported on the console; the run goes on.
#pragma once

#include <cstddef>

void loadNativeFonts(const char* prfName, int level);

// A line end of the listing: CR and a move of one line (50 dots) on the
// printer, else a console line end.
void listNewline(bool onPrinter);

// Tests: the allocator of the loader's strings and width tables (freed with
// free); nullptr puts malloc back.
void setListingAllocator(void* (*allocate)(std::size_t));
