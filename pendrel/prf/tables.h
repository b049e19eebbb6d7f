// The description tables of the text-to-PRF conversion: fixed capacity,
// static, never allocated. One font is held at a time (it is written as
// soon as it has been read); the colour/attribute records are all held,
// since they are read before any is written.
#pragma once

#include <cstdint>

#include "pendrel/prf/layout.h"

constexpr int kCommentaryBytes = 256;  // 255 characters and a terminator
constexpr int kNameBytes = 80;         // 79 characters and a terminator
constexpr int kCountedBytes = 256;     // length byte and up to 255 bytes
constexpr int kWidthEntries = 256;

struct FontRecord {
  char name[kNameBytes];
  std::uint8_t height;
  std::uint8_t style;
  std::int16_t extraWord;
  std::int16_t pitch;
  std::uint8_t modeFlag;
  std::uint8_t selectString[kCountedBytes];
  std::uint8_t comment[kCountedBytes];
};

struct ColorAttrRecord {
  char name[kNameBytes];
  std::uint8_t number;
  std::uint8_t attrString[kCountedBytes];
  std::uint8_t comment[kCountedBytes];
};

struct DescriptionTables {
  char commentary[kCommentaryBytes];
  std::int16_t fontCount;
  FontRecord currentFont;
  std::int16_t widthBuffer[kWidthEntries];
  std::uint8_t lastWidthIndex;  // 127 or 255
  ColorAttrRecord colorAttrTable[kPrfMaxColorAttrs];
  std::int16_t colorAttrCount;
};

// The one set of tables; both passes of a conversion reuse it.
extern DescriptionTables description;
