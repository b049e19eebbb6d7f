// The profile quiltype.pro: found in the current directory or along PATH,
// it gives the printer model and the printer connection (the port word);
// its other settings are read and checked but not used here.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kModelCapacity = 30;  // 29 characters and terminator

struct Profile {
  char model[kModelCapacity];  // lower case; "noprofile" without a profile
  std::uint16_t portWord;
};

// Reads the profile into *out, or the defaults when there is none (which
// is said, unless quiet). False after the report of an error in it (or of
// a read that failed).
bool readProfile(Profile* out, bool quiet);

// The name under which file is looked for in directory n of PATH, in buf.
// nullptr when PATH has no directory n; an empty text when the candidate
// does not fit buf.
char* pathCandidate(char* buf, std::size_t capacity, const char* file, int n);
