// Printer models: the profile's model word to the printer type word and
// back to a display name, and the version banner of every run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pendrel/settings/settings.h"

constexpr std::size_t kDisplayNameCapacity = 20;

// The type word of a model; an unknown one is a LaserJet, which is said
// unless quiet.
std::uint16_t printerTypeFromName(const char* model, bool quiet);
char* modelDisplayName(std::uint16_t type, char* buf);

// The banner: the program's version, the version of the PRF format it
// writes, the printer model and its port.
void printBanner(std::uint16_t type, Port port);
