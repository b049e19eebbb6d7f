// The profile quiltype.pro, then the model word through the printer models
// and the banner, as every pendrel run starts.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "pendrel/front/models.h"
#include "pendrel/front/profile.h"
#include "pendrel/settings/settings.h"

namespace {
Profile profile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeFile(fuzz::path("quiltype.pro"), data, size);
  std::memset(&profile, 0x55, sizeof profile);
  const int freeFd = fuzz::lowestFreeFd();
  // The profile and the capture file live in the current directory.
  int here = open(".", O_RDONLY | O_DIRECTORY);
  FUZZ_CHECK(here >= 0 && chdir(fuzz::workDir().c_str()) == 0);
  std::remove("quilprn.cap");
  bool read = fuzz::run([] {
    if (!readProfile(&profile, false)) return false;
    printBanner(printerTypeFromName(profile.model, false), portOfWord(profile.portWord));
    return true;
  });
  FUZZ_CHECK(fchdir(here) == 0);
  close(here);
  if (read) {
    FUZZ_CHECK(std::memchr(profile.model, 0, sizeof profile.model) != nullptr);
    // The capture file is the list mode's to make.
    FUZZ_CHECK(access(fuzz::path("quilprn.cap"), F_OK) != 0);
  }
  FUZZ_CHECK(fuzz::lowestFreeFd() == freeFd);
  return 0;
}
