/*
 * Maps the profile's model word to a printer type through one table, and uses the same table
 * backwards for the name shown in the banner. The banner also shows the port from the global
 * portWord, so the profile has to be read before it is printed.
 */
#include "pendrel/front/models.h"

#include <cstdio>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/reader.h"
#include "pendrel/settings/settings.h"

namespace {
struct Model {
  const char* word;
  std::uint16_t type;
  const char* display;
};
// "canon" and "canon1" share a type; the backward search takes the first match, so entries with
// the same type need the same display name.
constexpr Model kModels[] = {
    {"laserjet", 0x0110, "LaserJet"},          {"laserjet+", 0x0111, "LaserJet+"},
    {"laserjetii", 0x0115, "LaserJetII"},      {"laserjetii+1m", 0x0116, "LaserJetII+1M"},
    {"laserjetii+2m", 0x0117, "LaserJetII+2M"}, {"laserjetii+4m", 0x0118, "LaserJetII+4M"},
    {"canon", 0x0132, "Canon"},                {"canon1", 0x0132, "Canon"},
    {"canon2", 0x0133, "Canon2"},
};

// The leading space belongs to the text, so an unlisted port leaves no gap: "(LaserJet)" beside
// "(LaserJet lpt1)".
const char* portText(std::uint16_t port) {
  switch (port) {
    case 0x80: return " lpt1";
    case 0x81: return " lpt2";
    case 0x82: return " lpt3";
    case 0x40: return " com1";
    case 0x41: return " com2";
    case 0x01: return " file";
    default: return "";
  }
}
}  // namespace

// The match is case-sensitive; readProfile lowers the word first.
std::uint16_t printerTypeFromName(const char* model) {
  for (const Model& m : kModels)
    if (std::strcmp(model, m.word) == 0) return m.type;
  // A leading 0 marks a type number in decimal, not octal: "0306" gives 306, which is 0x0132.
  if (model[0] == '0') return (std::uint16_t)decimalValue(model + 1);
  consolePrintf("Unknown printer type in the file quiltype.pro.  Assuming LaserJet.\n");
  return 0x0110;
}

// buf must hold kDisplayNameCapacity bytes; it is also returned, so the call can stand inside a
// printf argument list.
char* modelDisplayName(std::uint16_t type, char* buf) {
  const char* name = "Custom";
  for (const Model& m : kModels) {
    if (m.type == type) {
      name = m.display;
      break;
    }
  }
  std::snprintf(buf, kDisplayNameCapacity, "%s", name);
  return buf;
}

void printBanner(const char* program, const char* title, const char* version,
                 const char* edition, const char* paren, std::uint16_t type) {
  char display[kDisplayNameCapacity];
  consolePrintf("%s: %s, %cersion %s%s %s(%s%s)\n", program, title, 'v', version, edition,
                paren, modelDisplayName(type, display), portText(portWord));
  consolePrintf("A printer description utility of the Quillotype printing product.\n");
}
