// PRF to description text (PRT), in one streaming pass.
#pragma once

#include <cstddef>

// Both names are the caller's buffers of capacity bytes; the file dialogues
// may replace them with names the user types. Ends the program on a damaged
// file.
void convertPrfToPrt(char* prfName, char* prtName, std::size_t capacity);
