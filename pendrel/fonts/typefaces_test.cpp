/*
 * Runs standInFor over a hand-written list of expected answers and compares all four fields of
 * each result. The list holds every row of both tables, then the ways to miss: an unlisted number
 * under either pitch, no typeface at all, and PCL numbers asked of the Canon family.
 */
#include "pendrel/fonts/typefaces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Typefaces, TheClosedTable) {
  struct Row {
    PrinterFamily family;
    int typeface;
    bool fixedPitch;
    const char* standIn;
    bool shares;
    const char* name;  // nullptr: a typeface the table does not name
  };
  const PrinterFamily hp = PrinterFamily::kHp, canon = PrinterFamily::kCanon;
  const Row rows[] = {
      {hp, 0, true, "Nimbus Mono PS", false, "Line Printer"},
      {hp, 3, true, "Nimbus Mono PS", true, "Courier"},
      {hp, 4099, true, "Nimbus Mono PS", true, "Courier"},
      {hp, 4, false, "Nimbus Sans", true, "Helvetica"},
      {hp, 24580, false, "Nimbus Sans", true, "Helvetica"},
      {hp, 5, false, "Nimbus Roman", true, "Times"},
      {hp, 25093, false, "Nimbus Roman", true, "Times"},
      {hp, 6, true, "Nimbus Mono PS", false, "Letter Gothic"},
      {hp, 4101, false, "Nimbus Roman", false, "CG Times"},
      {hp, 4148, false, "Nimbus Sans", false, "Univers"},
      {hp, 16602, false, "Liberation Sans", true, "Arial"},
      {hp, 16901, false, "Liberation Serif", true, "Times New Roman"},
      {hp, 7, true, "Nimbus Mono PS", false, nullptr},
      {hp, 7, false, "Nimbus Sans", false, nullptr},
      {hp, kNoTypeface, false, "Nimbus Sans", false, nullptr},
      {canon, 3, true, "Nimbus Mono PS", true, "Courier"},
      {canon, 4, false, "Nimbus Sans", true, "Helvetica"},
      {canon, 5, false, "Nimbus Roman", true, "Times"},
      {canon, 4148, false, "Nimbus Sans", false, nullptr},  // PCL numbers mean nothing there
      {canon, 0, true, "Nimbus Mono PS", false, nullptr},
  };
  for (const Row& r : rows) {
    // A failure then shows the number that was looked up; it does not show the family, and 3, 4
    // and 5 occur under both.
    SCOPED_TRACE(std::to_string(r.typeface));
    StandIn s = standInFor(r.family, r.typeface, r.fixedPitch);
    EXPECT_STREQ(s.family, r.standIn);
    EXPECT_EQ(s.sharesMetrics, r.shares);
    // The expected ownRow is derived from name: a row of the table carries a name, the fallback
    // carries nullptr.
    EXPECT_EQ(s.ownRow, r.name != nullptr);
    if (r.name) {
      EXPECT_STREQ(s.name, r.name);
    } else {
      EXPECT_EQ(s.name, nullptr);
    }
  }
}

}  // namespace
