#include "pendrel/settings/settings.h"

std::uint16_t portWord = 0;
std::uint16_t printerType = 0x0110;
