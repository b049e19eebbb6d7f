/*
 * Lays a Description out as PRF bytes in one block of the sink. prfSize works out the exact size,
 * then writePrf asks for that room and fills it from front to back, each put helper returning the
 * position after its bytes. Nothing checks the room while writing, so a field added to one of the
 * two must be added to the other. prfVersionFor chooses a version that can hold the Description.
 */
#include "pendrel/prf/prf_writer.h"

#include <cstring>

#include "pendrel/prf/layout.h"

namespace {
constexpr int kVersion2MaxFonts = 15;  // more fonts than the old readers hold

std::size_t countedSize(const std::uint8_t* counted) { return 1 + (std::size_t)counted[0]; }

std::size_t prfSize(const Description& d, int version) {
  // With an empty commentary, version 2 and no fonts this is 5: the 0x00, the mark, the version
  // and two counts.
  std::size_t n = d.commentary.length + 1 + 1 + 1 + (prfHasMinorVersion(version) ? 1 : 0) + 2;
  for (int i = 0; i < d.fontCount; i++) {
    const DescFont& f = d.fonts[i];
    n += f.name.length + 1 + 1 + 1 + 2 + 2 + 1 + countedSize(f.select) + countedSize(f.comment);
    // The version's full table size, even if the font has fewer entries, because writePrf fills up
    // the rest.
    if (f.widthEntries) n += 2 * (std::size_t)prfTableEntries(version);
  }
  if (!d.hasEntries) return n;
  n += 1;
  for (int j = 0; j < d.entryCount; j++) {
    const DescEntry& e = d.entries[j];
    n += e.name.length + 1 + 1 + countedSize(e.attr) + countedSize(e.comment);
  }
  return n;
}

unsigned char* put(unsigned char* p, const void* bytes, std::size_t n) {
  std::memcpy(p, bytes, n);
  return p + n;
}

unsigned char* putText(unsigned char* p, const DescText& text) {
  p = put(p, text.bytes, text.length);
  *p++ = 0;
  return p;
}

unsigned char* putWord(unsigned char* p, int value) {
  prfPutWord(p, (std::uint16_t)value);
  return p + 2;
}

unsigned char* putCounted(unsigned char* p, const std::uint8_t* counted) {
  return put(p, counted, countedSize(counted));
}
}  // namespace

int prfVersionFor(const Description& d) {
  if (d.fontCount > kVersion2MaxFonts) return 4;
  for (int i = 0; i < d.fontCount; i++)
    if (d.fonts[i].widthEntries > kSmallWidthTable) return 4;
  return 2;
}

bool writePrf(const Description& d, int version, Sink* out) {
  std::size_t size = prfSize(d, version);
  unsigned char* start = sinkSpace(out, size);
  if (!start) return false;
  unsigned char* p = putText(start, d.commentary);
  *p++ = kPrfEndOfText;
  *p++ = (unsigned char)version;
  if (prfHasMinorVersion(version)) *p++ = 0;
  *p++ = (unsigned char)d.fontCount;
  *p++ = (unsigned char)d.widthTables;
  int entries = prfTableEntries(version);
  for (int i = 0; i < d.fontCount; i++) {
    const DescFont& f = d.fonts[i];
    p = putText(p, f.name);
    *p++ = f.height;
    *p++ = f.style;
    p = putWord(p, f.extraWord);
    p = putWord(p, f.pitch);
    *p++ = f.modeFlag;
    p = putCounted(p, f.select);
    p = putCounted(p, f.comment);
    if (!f.widthEntries) continue;
    // A table of 128 entries in a version with 256 gives 256 bytes of widths and 256 zero bytes. A
    // longer table is cut to the version's size.
    int given = f.widthEntries < entries ? f.widthEntries : entries;
    p = put(p, f.widths, 2 * (std::size_t)given);
    std::memset(p, 0, 2 * (std::size_t)(entries - given));
    p += 2 * (entries - given);
  }
  // The count byte is written even when there are no entries, as prfSize assumes.
  if (d.hasEntries) {
    *p++ = (unsigned char)d.entryCount;
    for (int j = 0; j < d.entryCount; j++) {
      const DescEntry& e = d.entries[j];
      p = putText(p, e.name);
      *p++ = e.number;
      p = putCounted(p, e.attr);
      p = putCounted(p, e.comment);
    }
  }
  sinkTake(out, (std::size_t)(p - start));
  return true;
}
