// The program-wide printer settings: the front end fills them at start-up
// from the profile, the printer code reads them.
#pragma once

#include <cstdint>

// Printer connection: 0x80+n LPT(n+1), 0x40+n COM(n+1), 1 the capture file,
// 0 the standard printer device.
extern std::uint16_t portWord;

// Printer type word; bits 5 and 6 choose the HP (0) or Canon (0x20) family.
extern std::uint16_t printerType;
