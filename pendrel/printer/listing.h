// The printed font summary: loads a PRF file into the native tables and,
// by level, shows its commentary on the console (1) or prints the whole
// summary on the printer (3).
#pragma once

void loadNativeFonts(const char* prfName, int level);
