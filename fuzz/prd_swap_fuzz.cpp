// The PRD swap word: the current state, the computed swap offset and its
// write, on a real file as the tool does it. A computed value is a
// multiple of 16 below 0x8000; writing it changes the two bytes at 0xDA and
// nothing else; a fault leaves the file as it was.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/input.h"
#include "tavlet/prdfile.h"
#include "tavlet/swap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeFile(fuzz::path("a.prd"), data, size);
  Input file;
  int openError = 0;
  const char* name = fuzz::path("a.prd");
  FUZZ_CHECK(prdOpen(name, std::strlen(name), &file, &openError) == PrdOpen::opened);
  static Bytes bytes;
  int error = 0;
  ReadAll got = inputReadAll(&file, &bytes, kPrdReachBytes, &error);
  FUZZ_CHECK(got == (size > kPrdReachBytes ? ReadAll::tooLong : ReadAll::complete));
  FUZZ_CHECK(bytes.size == (size < kPrdReachBytes ? size : kPrdReachBytes));
  PrdBytes prd{bytes.data, bytes.size};
  PrdResult current = readSwapOffset(prd);
  FUZZ_CHECK((current.fault == PrdFault::none) == (size >= kSwapOffsetPos + 2));
  PrdResult next = computeSwapOffset(prd);
  char message[160];
  prdFaultMessage(next, message, sizeof message);
  FUZZ_CHECK((message[0] == '\0') == (next.fault == PrdFault::none));
  bool wrote = false;
  if (next.fault == PrdFault::none) FUZZ_CHECK(next.value % 16 == 0 && next.value < 0x8000);
  // The tool reads the current word first; it writes only where that went.
  if (next.fault == PrdFault::none && current.fault == PrdFault::none) {
    wrote = writeSwapWord(file.fd, current.value, next.value).outcome == WordWrite::written;
    FUZZ_CHECK(wrote);
  }
  FUZZ_CHECK(close(file.fd) == 0);

  std::string after = fuzz::readFile(fuzz::path("a.prd"));
  std::string before((const char*)data, size);
  if (wrote) {
    before[kSwapOffsetPos] = (char)(next.value & 0xFF);
    before[kSwapOffsetPos + 1] = (char)(next.value >> 8);
  }
  FUZZ_CHECK(after == before);
  return 0;
}
