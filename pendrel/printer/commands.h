// The printer command set of the HP PCL and Canon families, chosen by
// printerType, and the native font and colour/attribute tables it selects
// from. The listing fills the tables; everything is sent through the output
// channel.
#pragma once

#include <cstdint>

constexpr int kNativeMaxFonts = 100;
constexpr int kNativeMaxColorAttrs = 15;
constexpr int kNativeTableEntries = 256;

// Counted strings (length byte, then the bytes) are separate allocations
// owned by their entry; nullptr while the entry is unused.
struct NativeFont {
  std::uint16_t height;  // dots of 1/300 inch
  std::int16_t extraWord;
  std::int16_t pitch;  // 1 or more: width in dots; else -pitch is its width table
  std::uint8_t* selectString;
  std::uint8_t modeFlag;
};

struct NativeFontTable {
  std::int16_t fontCount;
  NativeFont entries[kNativeMaxFonts];
};

struct NativeWidthTables {
  std::int16_t widthTableCount;
  std::int16_t (*tables)[kNativeTableEntries];  // one block, nullptr when none
};

struct NativeColorAttr {
  std::uint8_t number;
  std::uint8_t* attrString;
};

struct NativeColorAttrTable {
  std::int16_t colorAttrCount;
  NativeColorAttr entries[kNativeMaxColorAttrs];
};

extern NativeFontTable nativeFontTable;
extern NativeWidthTables nativeWidthTables;
extern NativeColorAttrTable nativeColorAttrTable;

// Frees every string and the width tables and sets both counts to 0.
void clearNativeTables();

// Whether the default font and the vertical moves take the Canon form; the
// printers of that form also take the bytes 0x80 to 0x9F as controls.
bool canonFontAndMoves();

void prInit();
void prReset();
// Font n (a number at or past fontCount means font 0), or the family's
// default font for -1 and whenever no font is loaded.
void prSelectFont(int n);
void prSendCounted(const std::uint8_t* counted);  // bytes unchanged; nullptr sends nothing
// Entry j's string; nothing when no entries are loaded or j is out of range.
void prSelectAttr(int j);
void prMoveVert(int dy);  // dots, positive downwards; 0 sends nothing
void prFormFeed();
