// The profile quiltype.pro, then the model word through the printer models
// and the banner, as every pendrel run starts.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "pendrel/front/models.h"
#include "pendrel/front/profile.h"
#include "pendrel/settings/settings.h"

namespace {
char model[kModelCapacity];
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeFile(fuzz::path("quiltype.pro"), data, size);
  std::memset(model, 0x55, sizeof model);
  portWord = 0;
  const int freeFd = fuzz::lowestFreeFd();
  // The profile and the capture file live in the current directory.
  int here = open(".", O_RDONLY | O_DIRECTORY);
  FUZZ_CHECK(here >= 0 && chdir(fuzz::workDir().c_str()) == 0);
  std::remove("quilprn.cap");
  int status = fuzz::runCatching([] {
    readProfile(model);
    printerType = printerTypeFromName(model);
    printBanner("Pendrel", "Create printer description", "2.0", "Laser", "(4.0)", printerType);
  });
  FUZZ_CHECK(fchdir(here) == 0);
  close(here);
  FUZZ_CHECK(status == -1 || status == 1);
  if (status == -1) {
    FUZZ_CHECK(std::memchr(model, 0, sizeof model) != nullptr);
    FUZZ_CHECK(std::memchr(backspaceString, 0, sizeof backspaceString) != nullptr);
    // The capture file is the list mode's to make.
    FUZZ_CHECK(access(fuzz::path("quilprn.cap"), F_OK) != 0);
  }
  FUZZ_CHECK(fuzz::lowestFreeFd() == freeFd);
  return 0;
}
