// The printer command set of the HP PCL and Canon families, chosen by
// printerType, and the native font and colour/attribute tables it selects
// from.
#pragma once

#include <cstdint>

void prSelectFont(int n);
