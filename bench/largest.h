// The largest valid description: 100 fonts, each with a 256-value width
// table and 255-character select and comment strings, 79-character names,
// a 255-character commentary and 15 colour/attribute entries. The
// benchmarks run every mode on it.
#pragma once

#include <string>

// The description text, deterministic.
std::string largestPrt();

// A profile for the listing: a LaserJet II on the capture file.
extern const char kBenchProfile[];

// largestPrt() compiled in memory, its console output dropped; a compile
// that fails is reported as program's failure (status 1).
std::string largestPrf(const char* program);

// The whole of bytes into a new file at path.
bool writeWholeFile(const std::string& path, const std::string& bytes);
