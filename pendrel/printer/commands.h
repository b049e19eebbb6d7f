// The printer command set of the HP PCL and Canon families, in the forms
// the printer's kind asks for, and the selection of a description's fonts
// and colour/attribute entries by number. Everything is sent through the
// output channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pendrel/printer/channel.h"
#include "pendrel/prf/description.h"

void prInit(Printer* p);
void prReset(Printer* p);
// Font n of fonts (a number at or past its count means font 0), or the
// family's default font for -1 and whenever there are no fonts (fonts
// nullptr, or none in it).
void prSelectFont(Printer* p, const Description* fonts, int n);
void prSendCounted(Printer* p, const std::uint8_t* counted);  // bytes unchanged; nullptr sends nothing
// Entry j's string; nothing when there are no entries or j is out of range.
void prSelectAttr(Printer* p, const Description* entries, int j);
void prMoveVert(Printer* p, int dy);  // dots, positive downwards; 0 sends nothing
// The bytes prMoveVert sends, at out (room for kPrMoveBytes); how many.
constexpr std::size_t kPrMoveBytes = 7 + 4 + 12 + 1;  // the decimal writer takes 12
std::size_t prMoveVertText(const Printer* p, int dy, unsigned char* out);
void prFormFeed(Printer* p);
