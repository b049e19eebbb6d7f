#include "pendrel/front/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/reader.h"
#include "runtime/input.h"

namespace {
constexpr const char* kProfileName = "quiltype.pro";
constexpr std::size_t kWordCapacity = 136;
constexpr int kMaxBackspaceBytes = 4;
// Far beyond any profile; one that goes on past it (a device, say) is not.
constexpr std::size_t kMaxProfileBytes = 64 * 1024;

struct PortName {
  const char* word;
  std::uint16_t value;
};
constexpr PortName kPorts[] = {
    {"parallel", 0x80}, {"lpt1", 0x80}, {"lpt2", 0x81}, {"lpt3", 0x82},
    {"serial", 0x40},   {"com1", 0x40}, {"com2", 0x41}, {"file", 0x01},
};

// Opens the profile; *name is the name it was found under (candidate
// holds one found along PATH). False when there is none.
bool findProfile(Input* file, char* candidate, std::size_t capacity, const char** name) {
  *name = kProfileName;
  if (openFile(file, kProfileName)) return true;
  for (int n = 0;; n++) {
    if (!pathCandidate(candidate, capacity, kProfileName, n)) return false;
    *name = candidate;
    if (candidate[0] != '\0' && openFile(file, candidate)) return true;
  }
}

std::uint16_t portFromWord(const char* word, std::size_t length) {
  char w[kWordCapacity];
  if (length >= sizeof w) return 0;  // longer than any port word
  std::snprintf(w, sizeof w, "%s", word);
  if (length > 0 && w[length - 1] == ',') w[length - 1] = '\0';
  for (const PortName& p : kPorts)
    if (std::strcmp(w, p.word) == 0) return p.value;
  return 0;
}

// The model runs to white space or a comma, which is consumed; the end of
// the file ends it too. Returns the stopping byte.
int readModel(Source* in, char* model, bool* tooLong) {
  std::size_t len = 0;
  int c;
  while ((c = sourceGetc(in)) >= 0 && !isWhite(c) && c != ',') {
    if (len + 1 < kModelCapacity)
      model[len++] = (char)c;
    else
      *tooLong = true;
  }
  model[len] = '\0';
  return c;
}

// The fields after the label words: the model and port, three numbers, the
// backspace string and three more words. False at an error.
bool readFields(Source* in, Profile* out, bool cut, ParseError* error) {
  char word[kWordCapacity];
  std::size_t length;
  if (!readString(in, word, sizeof word, &length, error)) return false;
  skipWhite(in);
  bool tooLong = false;
  int stop = readModel(in, out->model, &tooLong);
  if (isWhite(stop) && !expectChar(',', in, false)) {
    if (!readString(in, word, sizeof word, &length, error)) return false;
    out->portWord = portFromWord(word, length);
  }
  if (tooLong) out->model[0] = '\0';  // no model is that long: an unknown one
  for (char* m = out->model; *m; m++)
    if (*m >= 'A' && *m <= 'Z') *m = (char)(*m + ('a' - 'A'));

  // Three numbers this program checks but does not use.
  for (int k = 0; k < 3; k++) {
    std::int16_t number;
    expectChar(',', in, true);
    if (!readString(in, word, sizeof word, &length, error) || !readInteger(in, &number, error))
      return false;
  }

  expectChar(',', in, true);
  if (!readString(in, word, sizeof word, &length, error)) return false;
  int count = 0;
  std::size_t firstTooMany = 0;  // the value that does not fit
  while (!expectChar(',', in, true) && !expectChar(';', in, true)) {
    std::int16_t value;
    if (!readInteger(in, &value, error)) return false;
    if (count == kMaxBackspaceBytes) firstTooMany = in->tokenStart;
    count++;
  }
  if (count > kMaxBackspaceBytes) {
    in->tokenStart = firstTooMany;
    return parseFailed(error, "Profile backspace string too long", in);
  }

  for (int field = 6; field <= 8; field++) {
    expectChar(',', in, true);
    if (!readString(in, word, sizeof word, &length, error)) return false;
    skipWhite(in);
  }
  if (cut && sourceLeft(in) == 0) {
    in->tokenStart = in->size;  // where the reading stopped
    return parseFailedWithoutContext(error, "Unexpected end-of-file", in);
  }
  return true;
}
}  // namespace

char* pathCandidate(char* buf, std::size_t capacity, const char* file, int n) {
  const char* p = std::getenv("PATH");
  if (!p) p = "";
  for (int i = 0; i < n; i++) {
    const char* colon = std::strchr(p, ':');
    if (!colon) return nullptr;
    p = colon + 1;
  }
  if (*p == '\0') return nullptr;
  std::size_t dirLen = std::strcspn(p, ":");
  int len = std::snprintf(buf, capacity, "%.*s/%s", (int)dirLen, p, file);
  if (len < 0 || (std::size_t)len >= capacity) buf[0] = '\0';
  return buf;
}

bool readProfile(Profile* out, bool quiet) {
  std::snprintf(out->model, kModelCapacity, "%s", "noprofile");
  out->portWord = 0;
  const char* name;
  char candidate[kNameCapacity];
  Input file;
  if (!findProfile(&file, candidate, sizeof candidate, &name)) {
    if (!quiet)
      consolePrintf("Can't find the file 'quiltype.pro' in the DOS PATH: using defaults.\n");
    return true;
  }
  Bytes bytes;
  // Read no further than the limit: what lies past it is never reached.
  InputRead got = readInput(&file, name, &bytes, kMaxProfileBytes);
  if (got == InputRead::kFailed) {
    bytesFree(&bytes);
    return false;
  }
  Source in = sourceOver(bytes.data, bytes.size);
  in.name = name;
  ParseError error;
  bool read = readFields(&in, out, got == InputRead::kTooLong, &error);
  if (!read) reportParseError(error, &in);
  bytesFree(&bytes);
  return read;
}
