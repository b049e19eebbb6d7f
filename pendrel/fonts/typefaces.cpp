/*
 * Constant tables pair typeface numbers with substitute fonts, one table per numbering, and a
 * linear search in the table for the caller's printer family finds the row. A number that table
 * lacks falls through to a generic font chosen by pitch alone, so the result's family is set in
 * either case.
 */
#include "pendrel/fonts/typefaces.h"

namespace {
constexpr char kMono[] = "Nimbus Mono PS";
constexpr char kSans[] = "Nimbus Sans";
constexpr char kRoman[] = "Nimbus Roman";

struct Row {
  int typeface;
  StandIn standIn;
};

constexpr Row kPcl[] = {
    {0, {kMono, false, true, "Line Printer"}},
    {3, {kMono, true, true, "Courier"}},
    {4099, {kMono, true, true, "Courier"}},
    {4, {kSans, true, true, "Helvetica"}},
    {24580, {kSans, true, true, "Helvetica"}},
    {5, {kRoman, true, true, "Times"}},
    {25093, {kRoman, true, true, "Times"}},
    {6, {kMono, false, true, "Letter Gothic"}},
    {4101, {kRoman, false, true, "CG Times"}},
    {4148, {kSans, false, true, "Univers"}},
    {16602, {"Liberation Sans", true, true, "Arial"}},
    {16901, {"Liberation Serif", true, true, "Times New Roman"}},
};

constexpr Row kCanon[] = {
    {3, {kMono, true, true, "Courier"}},
    {4, {kSans, true, true, "Helvetica"}},
    {5, {kRoman, true, true, "Times"}},
};

// N is deduced from the array, so rows can be added without a separate count to update.
template <int N>
const StandIn* find(const Row (&rows)[N], int typeface) {
  for (const Row& r : rows)
    if (r.typeface == typeface) return &r.standIn;
  return nullptr;
}
}  // namespace

StandIn standInFor(PrinterFamily family, int typeface, bool fixedPitch) {
  const StandIn* s =
      family == PrinterFamily::kCanon ? find(kCanon, typeface) : find(kPcl, typeface);
  if (s) return *s;
  return StandIn{fixedPitch ? kMono : kSans, false, false, nullptr};
}

