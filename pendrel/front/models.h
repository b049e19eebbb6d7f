// Printer models: the profile's model word to the printer type word and
// back to a display name, and the version banner of every run.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kDisplayNameCapacity = 20;

std::uint16_t printerTypeFromName(const char* model);
char* modelDisplayName(std::uint16_t type, char* buf);
void printBanner(const char* program, const char* title, const char* version,
                 const char* edition, const char* paren, std::uint16_t type);
