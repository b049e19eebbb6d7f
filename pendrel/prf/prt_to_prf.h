// Description text (PRT) to PRF: reads the text with the token reader and
// writes version 4, or version 2 when the description fits it.
#pragma once

#include <cstddef>

// Both names are the caller's buffers of capacity bytes; the file dialogues
// may replace them with names the user types. Ends the program on bad text.
void convertPrtToPrf(char* prtName, char* prfName, std::size_t capacity, bool version4);
