// The two printer languages that select and attribute strings are written
// in, parsed by byte values: HP PCL, and the ECMA-48 control functions of
// the Canon family. A walk over a string gives, in order, each command it
// holds and each piece that is not one, so that the checker can name what
// the printer would not take as a command and read what a command says,
// and the preview can read a whole job as the printer would.
#pragma once

#include <cstddef>

enum class PrinterFamily { kHp, kCanon };

enum class StepKind {
  kCommand,
  kText,       // bytes between commands
  kCutShort,   // a command that the string ends, or a byte breaks, before its end
  kDataShort,  // a PCL command whose data runs past the string
};

enum class CommandKind {
  kPclTwoCharacter,     // ESC and one byte 0x30-0x7E
  kPclParameterised,    // ESC, 0x21-0x2F, an optional group, value fields
  kControlSequence,     // CSI (0x9B or ESC [), parameters, intermediates, final
  kEscapeIntermediate,  // ESC, intermediates 0x20-0x2F, final 0x30-0x7E
  kEscapeFe,            // ESC and 0x40-0x5F: a C1 control in 7 bits
  kEscapeFs,            // ESC and 0x60-0x7E
  kEscapeFp,            // ESC and 0x30-0x3F, private (ESC =, ESC ;)
  kC1,                  // one byte 0x80-0x9F other than CSI
};

// A value field's number counts in ten-thousandths; digits beyond the
// fourth of a fraction are read and dropped, and the whole part stops
// growing at kPclMaxWhole.
constexpr int kPclUnit = 10000;
constexpr int kPclMaxWhole = 100000;

struct PclField {
  bool written;    // a sign, digit or point stands before the letter
  int value;       // signed, in kPclUnit
  int letter;      // parameter 0x60-0x7E, or terminator 0x40-0x5E
  int textOffset;  // the number as written, in the string
  int textLength;
};

// Every field and parameter takes at least one byte of a counted string;
// of a longer command in a job, the fields past these are read and not kept.
constexpr int kMaxStepItems = 256;

struct Step {
  StepKind kind;
  int offset;  // in the string
  int length;

  // kCommand:
  CommandKind command;
  int introducer;  // PCL: the parameterised character; ESC and control sequences: the
                   // first intermediate, or 0
  bool privateParameters;  // control sequence: parameters that begin with 0x3C-0x3F
  int group;       // PCL: the group character, or 0
  int final;       // the last byte: terminator, final byte, or the second of two
  int fieldCount;  // PCL parameterised
  PclField fields[kMaxStepItems];
  int parameterCount;  // control sequence: numbers between ';', -1 for one left out
  int parameters[kMaxStepItems];

  // kDataShort: bytes announced by the W field and bytes left for them.
  int dataWanted;
  int dataPresent;
};

using StepVisitor = void (*)(const Step* step, void* context);

// Walks the n bytes of a string, or of a whole job, in the family's
// language.
void walkPrinterString(PrinterFamily family, const unsigned char* bytes, int n, StepVisitor visit,
                       void* context);
