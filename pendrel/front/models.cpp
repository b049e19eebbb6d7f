/*
 * One table ties model words to type words and display names. printerTypeFromName searches it by
 * word and modelDisplayName by type, and printBanner joins that name with the port's text. Nothing
 * is kept between calls.
 */
#include "pendrel/front/models.h"

#include <cstdio>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/reader.h"

namespace {
struct Model {
  const char* word;
  std::uint16_t type;
  const char* display;
};
// canon and canon1 share 0x0132; a search by type stops at the first, and both display the same
// name.
constexpr Model kModels[] = {
    {"laserjet", 0x0110, "LaserJet"},          {"laserjet+", 0x0111, "LaserJet+"},
    {"laserjetii", 0x0115, "LaserJetII"},      {"laserjetii+1m", 0x0116, "LaserJetII+1M"},
    {"laserjetii+2m", 0x0117, "LaserJetII+2M"}, {"laserjetii+4m", 0x0118, "LaserJetII+4M"},
    {"canon", 0x0132, "Canon"},                {"canon1", 0x0132, "Canon"},
    {"canon2", 0x0133, "Canon2"},
};

// The ports a profile can name.
const char* portText(Port port) {
  // Each text brings its own leading blank, so the banner reads "(LaserJet lpt1)" with a port and
  // "(LaserJet)" without one.
  static const char* const kParallel[] = {" lpt1", " lpt2", " lpt3"};
  static const char* const kSerial[] = {" com1", " com2"};
  switch (port.kind) {
    case PortKind::kParallel: return port.unit < 3 ? kParallel[port.unit] : "";
    case PortKind::kSerial: return port.unit < 2 ? kSerial[port.unit] : "";
    case PortKind::kCapture: return " file";
    default: return "";
  }
}
}  // namespace

std::uint16_t printerTypeFromName(const char* model, bool quiet) {
  for (const Model& m : kModels)
    if (std::strcmp(model, m.word) == 0) return m.type;
  // A leading 0 marks a type word given in decimal: "0306" gives 306, which is 0x0132. A number
  // outside the table is returned too, without a message, and displays as Custom.
  if (model[0] == '0') return (std::uint16_t)decimalValue(model + 1);
  if (!quiet)
    consolePrintf("Unknown printer type in the file quiltype.pro.  Assuming LaserJet.\n");
  return 0x0110;
}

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

void printBanner(std::uint16_t type, Port port) {
  char display[kDisplayNameCapacity];
  consolePrintf("Pendrel: Create printer description, version " PENDREL_VERSION "Laser (" PRF_VERSION
                ")(%s%s)\n",
                modelDisplayName(type, display), portText(port));
  consolePrintf("A printer description utility of the Quillotype printing product.\n");
}
