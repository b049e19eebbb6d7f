// A printer description in memory, read once from its text (PRT) or its
// file (PRF) and then written, listed or checked from here: the
// commentary, the fonts with their width tables, the colour/attribute
// entries, and where each of them stands in what it was read from.
//
// Its pieces are in the PRF form: texts without their 0x00, strings as
// counted strings (a length byte, then the bytes), width tables as 16-bit
// entries low byte first. Read from a PRF they point into the file's
// bytes; read from a text, into the value's own storage. So a Description
// is never copied, and one read from a PRF lasts as long as the file's
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kPrfMaxFonts = 100;
constexpr int kPrfMaxColorAttrs = 15;
constexpr int kPrfEndOfText = 0x1A;  // the mark after the commentary

constexpr int kCommentaryBytes = 256;  // 255 characters and a terminator
constexpr int kNameBytes = 80;         // 79 characters and a terminator
constexpr int kCountedBytes = 256;     // length byte and up to 255 bytes
constexpr int kWidthEntries = 256;
constexpr int kSmallWidthTable = 128;  // the entries of a table in versions below 3

struct DescText {
  const unsigned char* bytes = nullptr;  // nullptr: not read
  std::size_t length = 0;
};

struct DescFont {
  DescText name;
  std::uint8_t height;  // dots of 1/300 inch
  std::uint8_t style;   // 0 upright, 1 italic, other bold
  std::int16_t extraWord;
  std::int16_t pitch;  // 1 or more: fixed, the width in dots; else a table's number, 0, -1, ...
  std::uint8_t modeFlag;
  const std::uint8_t* select;   // counted strings
  const std::uint8_t* comment;
  const unsigned char* widths;  // widthEntries entries, two bytes each, low byte first
  int widthEntries;             // 0 (no table), 128 or 256
  // Where each begins: the offset of its token in the text (a string's
  // opening quote, the table's brace), or of its first byte in the file.
  std::size_t nameAt, selectAt, commentAt, widthsAt;
};

struct DescEntry {
  DescText name;
  std::uint8_t number;
  const std::uint8_t* attr;  // counted strings
  const std::uint8_t* comment;
  std::size_t nameAt, attrAt, commentAt;
};

// The bytes a text is read into: the PRF form of its pieces.
struct DescriptionStorage {
  unsigned char commentary[kCommentaryBytes];
  unsigned char fontNames[kPrfMaxFonts][kNameBytes];
  std::uint8_t fontStrings[kPrfMaxFonts][2][kCountedBytes];
  unsigned char widths[kPrfMaxFonts][2 * kWidthEntries];
  unsigned char entryNames[kPrfMaxColorAttrs][kNameBytes];
  std::uint8_t entryStrings[kPrfMaxColorAttrs][2][kCountedBytes];
};

struct Description {
  DescText commentary;
  std::size_t commentaryAt;
  int version;        // of a PRF file as it was read; a text's is chosen when it is written
  int fontCountByte;  // a PRF file's font count as it stands there, -1 before it is read
  int fontCount;      // fonts read whole
  int widthTables;  // a file's width table count as it stands there; a text's tables read
  DescFont fonts[kPrfMaxFonts + 1];  // and one a damaged file cuts short
  // The colour/attribute section: a PRF file of version 2 or later has one
  // (it may be empty, or missing at the end of the file); a text, when its
  // count is there.
  bool hasEntries;
  int entryCountByte;  // a PRF file's count byte, -1 where the file ends before it
  int entryCount;      // entries read whole
  DescEntry entries[kPrfMaxColorAttrs + 1];
  std::size_t entriesAt;  // where the section begins, or would
  DescriptionStorage storage;
};

// Empties d for a new reading (the storage is left as it is).
inline void descriptionClear(Description* d) {
  d->commentary = DescText();
  d->commentaryAt = 0;
  d->version = 0;
  d->fontCountByte = -1;
  d->fontCount = 0;
  d->widthTables = 0;
  d->hasEntries = false;
  d->entryCountByte = -1;
  d->entryCount = 0;
  d->entriesAt = 0;
}
