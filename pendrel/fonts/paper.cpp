/*
 * Settles on letter or A4: paperFrom picks the one source that counts, a value or the first word
 * of a file, and named turns its text into a paper, with letter for whatever paperFromName does
 * not recognise.
 */
#include "pendrel/fonts/paper.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The first word of the file that is not in a comment, into word; false
// when the file cannot be read or holds none.
bool firstWord(const char* path, char* word, std::size_t capacity) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char line[256];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, f)) {
    const char* p = line;
    while (std::isspace((unsigned char)*p)) p++;
    if (*p == '#' || *p == '\0') continue;
    std::size_t n = 0;
    while (p[n] && !std::isspace((unsigned char)p[n]) && n + 1 < capacity) n++;
    std::memcpy(word, p, n);
    word[n] = '\0';
    found = true;
  }
  std::fclose(f);
  return found;
}

Paper named(const char* name) {
  // Stands when paperFromName fails, as that leaves *paper untouched.
  Paper paper = Paper::kLetter;
  paperFromName(name, &paper);
  return paper;
}
}  // namespace

bool paperFromName(const char* name, Paper* paper) {
  if (strcasecmp(name, "letter") == 0) {
    *paper = Paper::kLetter;
    return true;
  }
  if (strcasecmp(name, "a4") == 0) {
    *paper = Paper::kA4;
    return true;
  }
  return false;
}

Paper paperFrom(const char* papersize, const char* paperconf, const char* systemFile) {
  if (papersize && *papersize) return named(papersize);
  char word[64];
  // A PAPERCONF that is set replaces the system file even when its own file cannot be read; the
  // answer is then letter, without a second lookup.
  const char* file = paperconf && *paperconf ? paperconf : systemFile;
  return firstWord(file, word, sizeof word) ? named(word) : Paper::kLetter;
}

Paper systemPaper() {
  return paperFrom(std::getenv("PAPERSIZE"), std::getenv("PAPERCONF"), "/etc/papersize");
}
