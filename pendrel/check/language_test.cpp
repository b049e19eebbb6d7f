/*
 * Checks the walk over both printer languages by turning its steps into one line of text and
 * comparing that with a written expectation. walk passes render as the visitor and a string as its
 * context, and render adds one piece per step, so a row fixes the order, kind, offset and length
 * of the steps as well as the reading of each command. Details that this text leaves out, and
 * strings too long for a row, are tested with small visitors of their own.
 */
#include "pendrel/check/language.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A missing number prints as _, which tells ESC &dD from ESC &d0D although both have the value 0.
// The division undoes kPclUnit: 166600 prints as 16.66.
std::string number(const PclField& f) {
  if (!f.written) return "_";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", (double)f.value / kPclUnit);
  return buf;
}

// Each step as kind, offset and length, a command's reading in brackets:
// PCL "[(s 0p 10h]" (parameterised character, group, fields), "[E]";
// ECMA-48 "[CSI 0;;3 m]", "[ESC ( B]", "[Fe D]", "[Fs c]", "[Fp =]", "[C1 133]".
void render(const Step* s, void* context) {
  std::string& out = *(std::string*)context;
  // Indexed by the value of StepKind, so the names have to stay in the order of the enum.
  static const char* const kKinds[] = {"cmd", "text", "cut", "data"};
  if (!out.empty()) out += ' ';
  out += kKinds[(int)s->kind] + std::to_string(s->offset) + "+" + std::to_string(s->length);
  if (s->kind == StepKind::kDataShort)
    out += "(" + std::to_string(s->dataWanted) + "/" + std::to_string(s->dataPresent) + ")";
  // Other kinds stop here, since their command fields may be left from an earlier step or never
  // set.
  if (s->kind != StepKind::kCommand) return;
  out += '[';
  switch (s->command) {
    case CommandKind::kPclTwoCharacter: out += (char)s->final; break;
    case CommandKind::kPclParameterised:
      out += (char)s->introducer;
      if (s->group) out += (char)s->group;
      for (int i = 0; i < s->fieldCount; i++)
        out += " " + number(s->fields[i]) + (char)s->fields[i].letter;
      break;
    case CommandKind::kControlSequence:
      out += "CSI ";
      // A parameter left out is -1 and prints as nothing, but its semicolon stays: -1, -1, 3 gives
      // ;;3. Intermediates and the private marker do not show in this text; a later test reads
      // those two fields directly.
      for (int i = 0; i < s->parameterCount; i++)
        out += (i ? ";" : "") + (s->parameters[i] < 0 ? "" : std::to_string(s->parameters[i]));
      out += std::string(" ") + (char)s->final;
      break;
    case CommandKind::kEscapeIntermediate:
      out += std::string("ESC ") + (char)s->introducer + " " + (char)s->final;
      break;
    case CommandKind::kEscapeFe: out += std::string("Fe ") + (char)s->final; break;
    case CommandKind::kEscapeFs: out += std::string("Fs ") + (char)s->final; break;
    case CommandKind::kEscapeFp: out += std::string("Fp ") + (char)s->final; break;
    case CommandKind::kC1: out += "C1 " + std::to_string(s->final); break;
  }
  out += ']';
}

std::string walk(PrinterFamily family, const std::string& bytes) {
  std::string out;
  walkPrinterString(family, (const unsigned char*)bytes.data(), (int)bytes.size(), render, &out);
  return out;
}

struct Row {
  const char* what;
  std::string bytes;
  const char* steps;
};

TEST(Language, Pcl) {
  // Literals are split after an escape where the next character is a hexadecimal digit, because
  // C++ would read \x1bE as one escape. Offsets count bytes from the start of the string: the
  // first ESC E takes bytes 0 and 1, so the next command is cmd2.
  const Row rows[] = {
      {"two characters", "\x1b" "E\x1b" "9\x1b=", "cmd0+2[E] cmd2+2[9] cmd4+2[=]"},
      {"no group", "\x1b(8U", "cmd0+4[( 8U]"},
      {"fields", "\x1b(s0p10h12v0s0b3T", "cmd0+17[(s 0p 10h 12v 0s 0b 3T]"},
      {"empty fields", "\x1b&dD\x1b&d@\x1b(sV", "cmd0+4[&d _D] cmd4+4[&d _@] cmd8+4[(s _V]"},
      {"fractions and signs", "\x1b&l.16C\x1b(s16.66h-1.5v+2B",
       "cmd0+7[&l 0.16C] cmd7+17[(s 16.66h -1.5v 2B]"},
      {"a fifth digit of a fraction is dropped", "\x1b(s1.23456H", "cmd0+11[(s 1.2345H]"},
      {"a job's end", "\x1b%-12345X", "cmd0+9[% -12345X]"},
      {"data skipped", "\x1b(s3W\x1b" "E\x01\x1b" "E", "cmd0+8[(s 3W] cmd8+2[E]"},
      {"data in a combined command", "\x1b*b2w\x1b\x1b" "1V", "cmd0+9[*b 2w 1V]"},
      {"data runs past the string", "\x1b(s10Wabcd", "data0+10(10/4)"},
      {"no data announced", "\x1b(s0W\x1b" "E", "cmd0+5[(s 0W] cmd5+2[E]"},
      {"text between commands", "garbage\x1b" "E\r\n", "text0+7 cmd7+2[E] text9+2"},
      {"cut short at the end", "\x1b(s0p12", "cut0+7"},
      {"cut short after the group", "\x1b(s", "cut0+3"},
      {"ESC at the end", "\x1b" "E\x1b", "cmd0+2[E] cut2+1"},
      {"a byte breaks a command", "\x1b(s12 v", "cut0+5 text5+2"},
      {"a second point breaks a field", "\x1b(s1.2.3V", "cut0+6 text6+3"},
      {"ESC before a control byte", "\x1b\x01\x1b\x1b" "E", "cut0+1 text1+1 cut2+1 cmd3+2[E]"},
      {"CSI is text in PCL", "\x9b" "0m", "text0+3"},
      {"empty", "", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(walk(PrinterFamily::kHp, r.bytes), r.steps) << r.what;
}

TEST(Language, Ecma48) {
  // A broken sequence ends before the byte that breaks it, and that byte begins the next piece. In
  // CSI, 0, space, 1K the 1 may not follow an intermediate, so three bytes are cut short and 1K
  // becomes text.
  const Row rows[] = {
      {"CSI as one byte", "\x9b" "0m\x9b" "50 C", "cmd0+3[CSI 0 m] cmd3+5[CSI 50 C]"},
      {"CSI as ESC [", "\x1b[0;3m\x1b[7 I", "cmd0+6[CSI 0;3 m] cmd6+5[CSI 7 I]"},
      {"parameters left out", "\x9b;;3y\x9bH", "cmd0+5[CSI ;;3 y] cmd5+2[CSI  H]"},
      {"private parameters", "\x9b?25h", "cmd0+5[CSI 25 h]"},
      {"intermediates and a final", "\x1b(B\x1b-A\x1b$)C",
       "cmd0+3[ESC ( B] cmd3+3[ESC - A] cmd6+4[ESC $ C]"},
      {"Fe, Fs and Fp", "\x1b" "D\x1b" "c\x1b=\x1b;", "cmd0+2[Fe D] cmd2+2[Fs c] cmd4+2[Fp =] cmd6+2[Fp ;]"},
      {"C1 in 8 bits", "\x85" "a", "cmd0+1[C1 133] text1+1"},
      {"text between commands", "ab\x9b" "1mcd", "text0+2 cmd2+3[CSI 1 m] text5+2"},
      {"CSI cut short", "\x9b" "12", "cut0+3"},
      {"ESC [ cut short", "\x1b[", "cut0+2"},
      {"parameter after intermediate", "\x9b" "0 1K", "cut0+3 text3+2"},
      {"control byte in a sequence", "\x9b" "1\x0am", "cut0+2 text2+2"},
      {"intermediate cut short", "\x1b(", "cut0+2"},
      {"intermediate broken", "\x1b(\x01", "cut0+2 text2+1"},
      {"ESC at the end", "x\x1b", "text0+1 cut1+1"},
      {"ESC before DEL", "\x1b\x7f", "cut0+1 text1+1"},
  };
  for (const Row& r : rows) EXPECT_EQ(walk(PrinterFamily::kCanon, r.bytes), r.steps) << r.what;
}

TEST(Language, LongestStringsFit) {
  // Strings of 255 bytes of one-byte fields and parameters.
  std::string pcl = "\x1b&" + std::string(252, 'a') + "A";
  int fields = 0;
  // A lambda that captures nothing converts to the plain function pointer StepVisitor, so the
  // result has to leave through context.
  walkPrinterString(PrinterFamily::kHp, (const unsigned char*)pcl.data(), (int)pcl.size(),
                    [](const Step* s, void* c) { *(int*)c = s->fieldCount; }, &fields);
  // The other 251 and the closing 'A' make one field each.
  EXPECT_EQ(fields, 252);  // the first 'a' is the group
  std::string ecma = "\x9b" + std::string(253, ';') + "m";
  int parameters = 0;
  walkPrinterString(PrinterFamily::kCanon, (const unsigned char*)ecma.data(), (int)ecma.size(),
                    [](const Step* s, void* c) { *(int*)c = s->parameterCount; }, &parameters);
  // Each of the 253 semicolons ends a left-out parameter, and the end of the run adds one more.
  EXPECT_EQ(parameters, 254);
}

TEST(Language, ControlSequenceIntermediateAndPrivateParameters) {
  struct Row {
    const char* bytes;
    int introducer;
    bool privateParameters;
  } rows[] = {{"\x9b" "50 C", ' ', false}, {"\x9b" "50C", 0, false}, {"\x1b[?5h", 0, true},
              {"\x9b" "1;2 !p", ' ', false}};
  for (const Row& r : rows) {
    // Zeroed so that a walk without steps would still compare defined values. The visitor copies
    // the whole step, because the pointer it gets leads into storage that is gone once
    // walkPrinterString returns.
    Step seen = {};
    walkPrinterString(PrinterFamily::kCanon, (const unsigned char*)r.bytes,
                      (int)std::strlen(r.bytes), [](const Step* s, void* c) { *(Step*)c = *s; },
                      &seen);
    EXPECT_EQ(seen.introducer, r.introducer) << r.bytes + 1;
    EXPECT_EQ(seen.privateParameters, r.privateParameters) << r.bytes + 1;
  }
}

// A whole job: commands past the length of a counted string.
TEST(Language, WholeJobs) {
  std::string job;
  // Each round adds a 7-byte command and the 2-byte text ab: 3600 bytes and 800 steps in all, of
  // which the visitor counts only the commands.
  for (int i = 0; i < 400; i++) job += "\x1b*p+50Yab";
  int commands = 0;
  walkPrinterString(PrinterFamily::kHp, (const unsigned char*)job.data(), (int)job.size(),
                    [](const Step* s, void* c) { *(int*)c += s->kind == StepKind::kCommand; },
                    &commands);
  EXPECT_EQ(commands, 400);
}

}  // namespace
