/*
 * Reads AFM text into a table of advances sorted by character, and looks characters up in it.
 * afmRead goes through the lines once: outside the metrics section it takes the names, inside it
 * turns each usable glyph line into a Glyph. The glyphs are then sorted so that the preferred one
 * for a character comes first, and only that one is copied to the table. The binary search in
 * afmAdvance relies on this order, and afmFree releases the table.
 */
#include "pendrel/fonts/afm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pendrel/fonts/glyph_names.h"

namespace {
// A line of the text, without its line end.
struct Line {
  // Points into the caller's text and has no terminator, so readers must keep to length.
  const char* at;
  std::size_t length;
};

// Moves *pos past the line feed and drops a CR before it: "a\r\nb" gives "a", then "b" with *pos
// at 4. A last line without a line feed still counts, and an empty line is returned with length 0.
bool nextLine(const char* text, std::size_t n, std::size_t* pos, Line* line) {
  if (*pos >= n) return false;
  const char* start = text + *pos;
  const char* end = (const char*)std::memchr(start, '\n', n - *pos);
  std::size_t length = end ? (std::size_t)(end - start) : n - *pos;
  *pos += length + (end ? 1 : 0);
  if (length > 0 && start[length - 1] == '\r') length--;
  *line = Line{start, length};
  return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The line's first word is key; *rest is what follows it, blanks skipped.
bool keyIs(const Line& line, const char* key, Line* rest) {
  std::size_t k = std::strlen(key);
  if (line.length < k || std::memcmp(line.at, key, k) != 0) return false;
  // The key must end here, or "FontNameX" would pass for FontName.
  if (line.length > k && !isBlank(line.at[k])) return false;
  std::size_t i = k;
  while (i < line.length && isBlank(line.at[i])) i++;
  *rest = Line{line.at + i, line.length - i};
  return true;
}

// A width as AFM writes it, "278" or "277.5", in thousandths; false for
// anything else.
bool readWidth(const char* s, std::size_t n, long* thousandths) {
  // "277.5" gives 277 * 1000 + 5 * 100 = 277500, and "-12.25" gives -12250.
  std::size_t i = 0;
  bool negative = i < n && s[i] == '-';
  if (negative) i++;
  long whole = 0;
  std::size_t digits = 0;
  // A tenth digit stops the loop with i short of n, so the number is refused below.
  for (; i < n && s[i] >= '0' && s[i] <= '9' && digits < 9; i++, digits++)
    whole = whole * 10 + (s[i] - '0');
  long fraction = 0;
  int scale = 1000;
  if (i < n && s[i] == '.') {
    for (i++; i < n && s[i] >= '0' && s[i] <= '9'; i++) {
      // Decimals after the third are read but dropped: "0.3339" gives 333.
      if (scale > 1) {
        scale /= 10;
        fraction += (s[i] - '0') * scale;
      }
    }
  }
  // At least one digit must stand before the point: "5." passes, ".5" does not.
  if (digits == 0 || i != n) return false;
  *thousandths = (whole * 1000 + fraction) * (negative ? -1 : 1);
  return true;
}

struct Glyph {
  unsigned character;
  long advance;
  bool variant;  // a name with a suffix ("a.sc"), which serves only without the plain one
  int order;     // in the file: the first of equals serves
};

// No two glyphs share an order, so the result is fully settled even though qsort is not stable. A
// plain "a" comes before "a.sc" wherever the two stand in the file.
int byCharacter(const void* a, const void* b) {
  const Glyph* x = (const Glyph*)a;
  const Glyph* y = (const Glyph*)b;
  if (x->character != y->character) return x->character < y->character ? -1 : 1;
  if (x->variant != y->variant) return x->variant ? 1 : -1;
  return x->order - y->order;
}

bool wordIs(const char* word, std::size_t length, const char* key) {
  return length == std::strlen(key) && std::memcmp(word, key, length) == 0;
}

// One CharMetrics line: "C 65 ; WX 667 ; N A ; B ...". False when it has
// no name or no width.
bool readMetrics(const Line& line, char* name, std::size_t capacity, long* advance) {
  bool named = false, wide = false;
  std::size_t i = 0;
  while (i < line.length) {
    std::size_t end = i;
    while (end < line.length && line.at[end] != ';') end++;
    // The item's words: a key and up to two values.
    const char* words[3];
    std::size_t lengths[3];
    int count = 0;
    for (std::size_t j = i; j < end;) {
      while (j < end && isBlank(line.at[j])) j++;
      std::size_t start = j;
      while (j < end && !isBlank(line.at[j])) j++;
      // Words after the third are passed over, which keeps the arrays within bounds.
      if (j > start && count < 3) {
        words[count] = line.at + start;
        lengths[count] = j - start;
        count++;
      }
    }
    // Covers the blank rest after a closing semicolon as well as a key without a value.
    if (count < 2) {
      i = end + 1;
      continue;
    }
    // A name too long for the buffer is not cut but left unread, since a shortened one could stand
    // for another character.
    if (wordIs(words[0], lengths[0], "N") && lengths[1] < capacity) {
      std::memcpy(name, words[1], lengths[1]);
      name[lengths[1]] = '\0';
      named = true;
    } else if (wordIs(words[0], lengths[0], "WX") || wordIs(words[0], lengths[0], "W0X") ||
               wordIs(words[0], lengths[0], "W") || wordIs(words[0], lengths[0], "W0")) {
      // Of a W or W0 pair only the first value, the horizontal one, is used.
      wide = readWidth(words[1], lengths[1], advance);
    }
    i = end + 1;
  }
  return named && wide;
}

// The precision in the format bounds the read, as value has no terminator; a name longer than out
// is cut to fit.
void copyName(char* out, std::size_t capacity, const Line& value) {
  std::size_t n = value.length;
  while (n > 0 && isBlank(value.at[n - 1])) n--;
  std::snprintf(out, capacity, "%.*s", (int)n, value.at);
}
}  // namespace

bool afmRead(const char* text, std::size_t n, AfmMetrics* out) {
  *out = AfmMetrics{};
  std::size_t pos = 0;
  Line line, rest;
  // The first line says what the file is.
  if (!nextLine(text, n, &pos, &line) || !keyIs(line, "StartFontMetrics", &rest)) return false;
  char fontName[256] = "";
  // hadMetrics stays set after the section ends, so an empty section is accepted but a text
  // without one is refused.
  bool inMetrics = false, hadMetrics = false;
  Glyph* glyphs = nullptr;
  int count = 0, capacity = 0;
  while (nextLine(text, n, &pos, &line)) {
    if (!inMetrics) {
      if (keyIs(line, "FamilyName", &rest)) copyName(out->family, sizeof out->family, rest);
      if (keyIs(line, "FontName", &rest)) copyName(fontName, sizeof fontName, rest);
      if (keyIs(line, "StartCharMetrics", &rest)) inMetrics = hadMetrics = true;
      continue;
    }
    if (keyIs(line, "EndCharMetrics", &rest)) {
      inMetrics = false;
      continue;
    }
    char name[128];
    long advance = 0;
    if (!readMetrics(line, name, sizeof name, &advance)) continue;
    char* dot = std::strchr(name, '.');
    bool variant = dot != nullptr && dot != name;  // ".notdef" is no variant
    if (variant) *dot = '\0';
    unsigned character = glyphNameCharacter(name);
    if (character == 0) continue;
    if (count == capacity) {
      int more = capacity ? 2 * capacity : 512;
      // Kept apart from glyphs so that the old block can still be freed when realloc fails.
      Glyph* grown = (Glyph*)std::realloc(glyphs, (std::size_t)more * sizeof *glyphs);
      if (!grown) {
        std::free(glyphs);
        return false;
      }
      glyphs = grown;
      capacity = more;
    }
    glyphs[count] = Glyph{character, advance, variant, count};
    count++;
  }
  if (!hadMetrics) {
    std::free(glyphs);
    return false;
  }
  // FontName is held back until now because it may come before or after FamilyName, which has
  // precedence.
  if (!out->family[0]) std::snprintf(out->family, sizeof out->family, "%s", fontName);
  std::qsort(glyphs, (std::size_t)count, sizeof *glyphs, byCharacter);
  // With no glyphs one entry is still allocated, since malloc of 0 bytes may return null and would
  // look like a lack of memory.
  out->advances = (AfmAdvance*)std::malloc((std::size_t)(count ? count : 1) * sizeof(AfmAdvance));
  if (!out->advances) {
    std::free(glyphs);
    return false;
  }
  for (int i = 0; i < count; i++) {
    // Equal characters are neighbours after the sort, so comparing with the last one kept is
    // enough.
    if (out->count > 0 && out->advances[out->count - 1].character == glyphs[i].character) continue;
    out->advances[out->count++] = AfmAdvance{glyphs[i].character, glyphs[i].advance};
  }
  std::free(glyphs);
  return true;
}

void afmFree(AfmMetrics* metrics) {
  std::free(metrics->advances);
  *metrics = AfmMetrics{};
}

bool afmAdvance(const AfmMetrics* metrics, unsigned character, long* advance) {
  // The range searched is low up to but not including high; an empty table ends the loop at once,
  // and *advance is left untouched when nothing is found.
  int low = 0, high = metrics->count;
  while (low < high) {
    int mid = (low + high) / 2;
    unsigned c = metrics->advances[mid].character;
    if (c == character) {
      *advance = metrics->advances[mid].advance;
      return true;
    }
    if (c < character)
      low = mid + 1;
    else
      high = mid;
  }
  return false;
}
