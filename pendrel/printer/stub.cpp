// Placeholder until the printer code lands.
#include "pendrel/printer/commands.h"
#include "pendrel/printer/listing.h"
void loadNativeFonts(const char*, int) {}
void prSelectFont(int) {}
