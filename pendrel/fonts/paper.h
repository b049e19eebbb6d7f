// The paper a preview is drawn on: letter or A4, named on the command
// line or found as the system's default the way libpaper finds it.
#pragma once

enum class Paper { kLetter, kA4 };

// "letter" or "a4", in any case; false for any other name.
bool paperFromName(const char* name, Paper* paper);

// The system's paper: PAPERSIZE, else the first word of the file that
// PAPERCONF names, else of /etc/papersize (lines beginning with '#' are
// comments). Letter when none of them names one of the two.
Paper systemPaper();

// The same search over the given values (nullptr for one that is unset)
// and the system file's name, for tests.
Paper paperFrom(const char* papersize, const char* paperconf, const char* systemFile);
