#include "runtime/options.h"

#include <cstdio>
#include <cstring>

namespace {
bool isShortName(const OptionReader* r, int c) {
  for (int i = 0; i < r->rowCount; i++)
    if (r->rows[i].shortName == c) return true;
  return false;
}

// The long name of an option as written: after its "--", up to any "=".
std::size_t longNameLength(const char* written) { return std::strcspn(written + 2, "="); }

// Whether the option as written is the start of the row's long name.
bool abbreviates(const char* written, const OptionRow& row) {
  return std::strncmp(row.longName, written + 2, longNameLength(written)) == 0;
}

// As getopt_long decides it: no row has the name, more than one begins
// with it. "--=x" names nothing, so it is unknown.
bool isAmbiguous(const OptionRow* rows, int rowCount, const char* written) {
  if (std::strncmp(written, "--", 2) != 0 || longNameLength(written) == 0) return false;
  int starts = 0;
  for (int i = 0; i < rowCount; i++) {
    if (!abbreviates(written, rows[i])) continue;
    if (rows[i].longName[longNameLength(written)] == '\0') return false;
    starts++;
  }
  return starts > 1;
}

// The row getopt_long gave: a long name gives the row's code, a short one
// its letter.
const OptionRow* rowOf(const OptionReader* r, int c) {
  for (int i = 0; i < r->rowCount; i++)
    if (r->rows[i].code == c) return &r->rows[i];
  for (int i = 0; i < r->rowCount; i++)
    if (r->rows[i].shortName == c) return &r->rows[i];
  return nullptr;
}
}  // namespace

void optionsStart(OptionReader* r, int argc, char** argv, const OptionRow* rows, int rowCount) {
  if (rowCount > kMaxOptionRows) rowCount = kMaxOptionRows;
  r->argc = argc;
  r->argv = argv;
  r->rows = rows;
  r->rowCount = rowCount;
  r->afterOptions = false;
  // A leading '-' gives every name in its place on the line (code 1) and so
  // takes the options in any order, whatever POSIXLY_CORRECT says.
  char* shortOptions = r->shortOptions;
  struct option* longOptions = r->longOptions;
  std::size_t n = 0;
  shortOptions[n++] = '-';
  for (int i = 0; i < rowCount; i++) {
    const OptionRow& row = rows[i];
    longOptions[i] = {row.longName, row.takesValue ? required_argument : no_argument, nullptr,
                      row.code};
    if (row.shortName == 0) continue;
    shortOptions[n++] = (char)row.shortName;
    if (row.takesValue) shortOptions[n++] = ':';
  }
  shortOptions[n] = '\0';
  longOptions[rowCount] = {nullptr, 0, nullptr, 0};
  optind = 0;  // a fresh start, which also reads the leading '-' again
  opterr = 0;  // the programs word their own report
}

int optionsNext(OptionReader* r, const char** value) {
  *value = nullptr;
  if (r->afterOptions) {
    if (optind >= r->argc) return kOptionsEnd;
    *value = r->argv[optind++];
    return kOptionName;
  }
  int c = getopt_long(r->argc, r->argv, r->shortOptions, r->longOptions, nullptr);
  switch (c) {
    case -1:
      // The end, or "--": what follows it (from optind on) is all names.
      r->afterOptions = true;
      return optionsNext(r, value);
    case 1:
      *value = optarg;
      return kOptionName;
    default: {
      const OptionRow* row = rowOf(r, c);
      if (row) {
        *value = optarg;
        return row->code;
      }
    }
      [[fallthrough]];
    case '?':
      // optopt is the letter of an unknown short option; for a long name
      // it is 0 or the row's code, and the whole argument is the option.
      if (optopt > 0 && optopt < 256 && !isShortName(r, optopt)) {
        r->unknownShort[0] = '-';
        r->unknownShort[1] = (char)optopt;
        r->unknownShort[2] = '\0';
        *value = r->unknownShort;
        return kOptionUnknown;
      }
      *value = r->argv[optind - 1];
      return isAmbiguous(r->rows, r->rowCount, *value) ? kOptionAmbiguous : kOptionUnknown;
  }
}

void optionsAmbiguity(const char* program, const OptionRow* rows, int rowCount,
                      const char* written, void (*say)(const char* text)) {
  say(program);
  say(": option '");
  say(written);
  say("' is ambiguous:");
  for (int i = 0; i < rowCount; i++) {
    if (!abbreviates(written, rows[i])) continue;
    say(" --");
    say(rows[i].longName);
  }
  say("\n");
}

void optionsHelpLine(const OptionRow* row, char* buf, std::size_t capacity) {
  char names[64];
  char shortName[5] = "    ";
  if (row->shortName != 0) std::snprintf(shortName, sizeof shortName, "-%c, ", row->shortName);
  std::snprintf(names, sizeof names, "%s--%s%s%s", shortName, row->longName,
                row->takesValue ? "=" : "", row->takesValue ? row->valueName : "");
  std::snprintf(buf, capacity, "  %-21s %s\n", names, row->help);
}

void optionsHelp(const OptionRow* rows, int rowCount, void (*say)(const char* text)) {
  say("Options, anywhere on the line (\"--\" ends them):\n");
  for (int i = 0; i < rowCount; i++) {
    char line[160];
    optionsHelpLine(&rows[i], line, sizeof line);
    say(line);
  }
}
