// Description text (PRT) to PRF: reads the text with the token reader and
// builds version 4, or version 2 when the description fits it. The
// checker watches the same reading through an observer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pendrel/prf/sink.h"
#include "pendrel/prf/source.h"
#include "pendrel/prf/tables.h"

// A string token as the reader took it, before escape processing: a
// doubled quote is one already, and a 0x00 ends it.
struct PrtRawString {
  const char* text;  // length bytes, no terminator needed
  std::size_t length;
  std::size_t at;  // where the token begins: the opening quote when quoted
};

// A font as the compile has read it, with the offsets in the text where
// its tokens begin.
struct PrtFontRead {
  const FontRecord* font;      // as written to the PRF: escapes done, the pitch as stored
  const std::int16_t* widths;  // the width table, when the stored pitch is below 1
  std::size_t nameAt;
  std::size_t widthsAt;  // the opening brace
  PrtRawString select, comment;
};

struct PrtEntryRead {
  const ColorAttrRecord* entry;
  std::size_t nameAt;
  PrtRawString attr, comment;
};

// Told of each part once, as soon as it has been read whole (what a parse
// error stops before is never told). The records last until the call
// returns. With an observer the escape warnings are not printed.
struct PrtObserver {
  void* context;
  void (*commentary)(void* context, const char* text, std::size_t length, std::size_t at);
  void (*font)(void* context, const PrtFontRead* font);
  void (*entry)(void* context, const PrtEntryRead* entry);
};

// The whole text is in `in`; the PRF bytes go to `out`, which is emptied
// first. A description that fits version 2 is read a second time to build
// that version, with every message of the first pass shown again. Ends the
// program on bad text.
void convertPrtToPrf(Source* in, Sink* out, const PrtObserver* observer = nullptr);
