/*
 * Checks the printer command set by running each command against an in-memory sink and comparing
 * the bytes that come out with the bytes expected. A table of cases gives a printer type, an
 * operation and its output, and one loop runs them all. Operations that select from a description
 * get it from loadTables, which rebuilds one shared description on each call, so only the latest
 * one is valid. A second test covers counted strings by themselves, including the null pointer.
 */
#include "pendrel/printer/commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "tests/support/sink_printer.h"

namespace {
// A description with fonts of the given select strings and entries of the
// given colour strings, to select from.
struct Loaded {
  // Its select and attr pointers point into the strings of counted, so counted must stay unchanged
  // while d is in use.
  Description d;
  std::vector<std::string> counted;  // length byte, then the bytes
};

Loaded tables;

// The select strings go first in counted and the attribute strings after them. The length goes
// into a single byte, so a string can have at most 255 bytes.
const Description* loadTables(const std::vector<std::string>& selects,
                              const std::vector<std::string>& attrs) {
  tables.counted.clear();
  for (const std::string& s : selects) tables.counted.push_back((char)s.size() + s);
  for (const std::string& s : attrs) tables.counted.push_back((char)s.size() + s);
  descriptionClear(&tables.d);
  std::size_t k = 0;
  // Pointers are taken only now that every string is in place: a push_back that reallocates the
  // vector could move the strings and leave earlier pointers dangling.
  for (; k < selects.size(); k++)
    tables.d.fonts[k].select = (const std::uint8_t*)tables.counted[k].data();
  tables.d.fontCount = (int)selects.size();
  // k runs on from the first loop: with selects {"A"} and attrs {"r"}, entries[0] gets counted[1].
  for (std::size_t j = 0; j < attrs.size(); j++, k++)
    tables.d.entries[j].attr = (const std::uint8_t*)tables.counted[k].data();
  tables.d.entryCount = (int)attrs.size();
  return &tables.d;
}

const std::string kHpDefault("\x1b(8U\x1b(s0p10h12v0s0b3T");
// The literals are split after \x9b because a hex escape takes in every hex digit that follows, so
// "\x9b0" would be read as one escape.
const std::string kCanonDefault("\x1b(B\x9b" "0 K\x9b" "50 C\x9b" "0m\x9b" "3y");

struct Case {
  const char* what;
  int type;
  // A std::function rather than a plain function pointer, since one case captures a local string.
  std::function<void(Printer*)> op;
  std::string bytes;
};

TEST(CommandSet, EverySequenceByteForByte) {
  // The explicit length keeps the bytes after the NUL, where construction from the bare literal
  // would stop.
  const std::string withNulLf("\x1b\0(\n1X", 6);
  // Type 0x140 expects HP bytes for init and reset but Canon bytes for the default font and moves,
  // so the family is settled per command. HP moves carry a sign (+50Y, -12Y), while Canon moves
  // show direction by the final letter (50e, 12k).
  const Case cases[] = {
      {"HP init", 0x115, prInit, "\x1b&l.16C\x1b&k.4H"},
      {"first LaserJet init", 0x110, prInit, "\x1b&l.16C\x1b&k.4H"},
      {"Canon init", 0x132, prInit, "\x1b;\x9b" "0m\x9b" "2h\x9b" "11h\x9b" "7 I"},
      {"Canon2 init", 0x133, prInit, "\x1b;\x9b" "0m\x9b" "2h\x9b" "11h\x9b" "7 I"},
      {"custom bit 6 init is HP", 0x140, prInit, "\x1b&l.16C\x1b&k.4H"},
      {"custom 0x60 init is HP", 0x160, prInit, "\x1b&l.16C\x1b&k.4H"},
      {"HP reset", 0x118, prReset, "\x1b" "E"},
      {"Canon reset", 0x132, prReset, "\x9b" "0m\x1b(B\x1b="},
      {"custom 0x140 reset is HP", 0x140, prReset, "\x1b" "E"},
      {"HP default font", 0x111, [](Printer* p) { prSelectFont(p, nullptr, -1); }, kHpDefault},
      {"Canon default font", 0x133, [](Printer* p) { prSelectFont(p, nullptr, -1); }, kCanonDefault},
      {"custom 0x140 default font is Canon", 0x140, [](Printer* p) { prSelectFont(p, nullptr, -1); }, kCanonDefault},
      {"no fonts: font 0 is the default", 0x115, [](Printer* p) { prSelectFont(p, nullptr, 0); }, kHpDefault},
      {"no fonts, Canon: font 0 is the default", 0x132, [](Printer* p) { prSelectFont(p, nullptr, 0); }, kCanonDefault},
      {"no fonts: font 7 is the default", 0x115, [](Printer* p) { prSelectFont(p, nullptr, 7); }, kHpDefault},
      {"font 1", 0x115, [](Printer* p) { prSelectFont(p, loadTables({"A", "BB", "C"}, {}), 1); }, "BB"},
      {"font 5 of 3 is font 0", 0x115, [](Printer* p) { prSelectFont(p, loadTables({"A", "BB", "C"}, {}), 5); }, "A"},
      {"font 3 of 3 is font 0", 0x132, [](Printer* p) { prSelectFont(p, loadTables({"A", "BB", "C"}, {}), 3); }, "A"},
      {"-1 with fonts is the default", 0x132, [](Printer* p) { prSelectFont(p, loadTables({"A"}, {}), -1); }, kCanonDefault},
      {"select string with NUL and LF unchanged", 0x115,
       [&](Printer* p) { prSelectFont(p, loadTables({withNulLf}, {}), 0); }, withNulLf},
      {"empty select string sends nothing", 0x115, [](Printer* p) { prSelectFont(p, loadTables({""}, {}), 0); }, ""},
      {"attribute 1", 0x115, [](Printer* p) { prSelectAttr(p, loadTables({}, {"r", std::string("\n\0g", 3)}), 1); }, std::string("\n\0g", 3)},
      {"attribute with none loaded", 0x115, [](Printer* p) { prSelectAttr(p, nullptr, 0); }, ""},
      {"attribute past the count", 0x115, [](Printer* p) { prSelectAttr(p, loadTables({}, {"r"}), 1); }, ""},
      {"move 0, HP", 0x115, [](Printer* p) { prMoveVert(p, 0); }, ""},
      {"move 0, first LaserJet", 0x110, [](Printer* p) { prMoveVert(p, 0); }, ""},
      {"move 0, Canon", 0x132, [](Printer* p) { prMoveVert(p, 0); }, ""},
      {"move 50, first LaserJet", 0x110, [](Printer* p) { prMoveVert(p, 50); }, "\x1b&l.16C\x1b&a+50R"},
      {"move -12, first LaserJet", 0x110, [](Printer* p) { prMoveVert(p, -12); }, "\x1b&l.16C\x1b&a-12R"},
      {"move 50, LaserJet+", 0x111, [](Printer* p) { prMoveVert(p, 50); }, "\x1b*p+50Y"},
      {"move -12, LaserJet+", 0x111, [](Printer* p) { prMoveVert(p, -12); }, "\x1b*p-12Y"},
      {"move 32767, LaserJetII+4M", 0x118, [](Printer* p) { prMoveVert(p, 32767); }, "\x1b*p+32767Y"},
      {"move -32768, HP", 0x115, [](Printer* p) { prMoveVert(p, -32768); }, "\x1b*p-32768Y"},
      {"move 50, Canon", 0x132, [](Printer* p) { prMoveVert(p, 50); }, "\x9b" "50e"},
      {"move -12, Canon", 0x132, [](Printer* p) { prMoveVert(p, -12); }, "\x9b" "12k"},
      {"move 50, custom 0x140 is Canon", 0x140, [](Printer* p) { prMoveVert(p, 50); }, "\x9b" "50e"},
      {"move 50, custom 0x120", 0x120, [](Printer* p) { prMoveVert(p, 50); }, "\x9b" "50e"},
      {"move 50, custom 0 is HP", 0, [](Printer* p) { prMoveVert(p, 50); }, "\x1b*p+50Y"},
      {"the same move again and again", 0x132, [](Printer* p) { for (int i = 0; i < 3; i++) prMoveVert(p, 50); },
       "\x9b" "50e\x9b" "50e\x9b" "50e"},
      {"the default font twice", 0x111, [](Printer* p) { prSelectFont(p, nullptr, -1); prSelectFont(p, nullptr, -1); }, kHpDefault + kHpDefault},
      {"form feed", 0x132, prFormFeed, "\x0c"},
  };
  for (const Case& c : cases) {
    // A new printer for each case keeps output and state from leaking into the next.
    SinkPrinter printer(c.type);
    c.op(printer);
    EXPECT_EQ(printer.take(), c.bytes) << c.what;
  }
}

TEST(CommandSet, CountedStringSendsItsLengthOfBytes) {
  SinkPrinter printer;
  // The length byte 3 covers NUL, LF and 0xFF; the 'x' lies beyond it and must not be sent.
  const std::uint8_t s[] = {3, 0x00, 0x0A, 0xFF, 'x'};
  prSendCounted(printer, s);
  EXPECT_EQ(printer.take(), std::string("\0\n\xff", 3));
  prSendCounted(printer, nullptr);
  // Empty only because the take() above already removed the first three bytes.
  EXPECT_EQ(printer.take(), "");
}
}  // namespace
