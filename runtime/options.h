// Command-line options as both programs take them, through the C library's
// getopt_long over a table of rows: options anywhere on the line, in that
// order whatever POSIXLY_CORRECT says; unique abbreviations of long names,
// and an ambiguous one named with the rows it could be; "-" alone is a
// name, and "--" ends the options. A row's help line is made from the same
// table.
#pragma once

#include <getopt.h>

#include <cstddef>

struct OptionRow {
  const char* longName;   // without the "--"
  int shortName;          // 0: none
  int code;               // what optionsNext gives for it; above 1, not '?'
  bool takesValue;        // written --name=VALUE (or -x VALUE)
  const char* valueName;  // VALUE in the help line
  const char* help;       // the help line's text
};

// Rows beyond it are not read: a program's table is checked against it
// when it is compiled.
constexpr int kMaxOptionRows = 32;

// What optionsNext gives besides a row's code.
constexpr int kOptionsEnd = -1;
constexpr int kOptionName = 1;      // a name (any argument that is no option)
constexpr int kOptionUnknown = '?'; // an unknown option, or one with a wrong value
constexpr int kOptionAmbiguous = 0; // the start of more than one long name

struct OptionReader {
  int argc;
  char** argv;
  const OptionRow* rows;
  int rowCount;
  bool afterOptions;  // past "--": all the rest are names
  // getopt_long's tables, made from the rows, which must last while it
  // reads: one command line is read at a time.
  struct option longOptions[kMaxOptionRows + 1];
  char shortOptions[2 + 2 * kMaxOptionRows];
  char unknownShort[3];  // "-x", as an unknown letter was written
};

// Starts reading argv[1] on.
void optionsStart(OptionReader* r, int argc, char** argv, const OptionRow* rows, int rowCount);

// The next argument: a row's code (*value its value, for a row that takes
// one), kOptionName (*value the name), kOptionUnknown (*value the option
// as written: "-x" for a letter, the whole argument for a long name),
// kOptionAmbiguous (*value the whole argument), or kOptionsEnd. The texts
// last as long as argv; that of an unknown letter, as long as the reader.
int optionsNext(OptionReader* r, const char** value);

// The line that names an ambiguous option, ended by a line feed, in parts
// handed to say: "PROGRAM: option '--f' is ambiguous: --force --family",
// the long names it could be in the order of the rows, and so of the help.
void optionsAmbiguity(const char* program, const OptionRow* rows, int rowCount,
                      const char* written, void (*say)(const char* text));

// A row's help line, ended by a line feed, into buf: the names in a
// column of their own, then the text. Cut to fit.
void optionsHelpLine(const OptionRow* row, char* buf, std::size_t capacity);

// The options part of --help: its heading, then a help line for each of
// the rows, each handed to say.
void optionsHelp(const OptionRow* rows, int rowCount, void (*say)(const char* text));
