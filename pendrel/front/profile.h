// The profile quiltype.pro: found in the current directory or along PATH,
// it gives the printer model, the printer connection (portWord) and a few
// settings this program checks but does not use.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kModelCapacity = 30;  // 29 characters and terminator

extern std::int16_t profileNumber1;
extern std::int16_t profileNumber2;
extern std::uint8_t profileNumber3;
extern char backspaceString[5];

// Fills model (kModelCapacity bytes, lower case, "noprofile" without a
// profile) and the settings. The capture file of the port "file" is the
// list mode's to create.
void readProfile(char* model);

// The name under which file is looked for in directory n of PATH, in buf.
// nullptr when PATH has no directory n; an empty text when the candidate
// does not fit buf.
char* pathCandidate(char* buf, std::size_t capacity, const char* file, int n);
