#include "pendrel/front/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/reader.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"
#include "runtime/input.h"

std::int16_t profileNumber1 = 80;
std::int16_t profileNumber2 = 24;
std::uint8_t profileNumber3 = 8;
char backspaceString[5] = {8, 32, 8, 0, 0};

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

// Opens the profile; *name is the name it was found under. False when
// there is none.
bool findProfile(Input* file, const char** name) {
  *name = kProfileName;
  if (openFile(file, kProfileName)) return true;
  static char candidate[kNameCapacity];
  for (int n = 0;; n++) {
    if (!pathCandidate(candidate, sizeof candidate, kProfileName, n)) return false;
    *name = candidate;
    if (candidate[0] != '\0' && openFile(file, candidate)) return true;
  }
}

void setDefaults(char* model) {
  std::snprintf(model, kModelCapacity, "%s", "noprofile");
  portWord = 0;
  profileNumber1 = 80;
  profileNumber2 = 24;
  profileNumber3 = 8;
  std::memcpy(backspaceString, "\b \b\0", 5);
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

void readProfile(char* model) {
  const char* name;
  Input file;
  if (!findProfile(&file, &name)) {
    consolePrintf("Can't find the file 'quiltype.pro' in the DOS PATH: using defaults.\n");
    setDefaults(model);
    return;
  }
  static Bytes bytes;
  // Read no further than the limit: what lies past it is never reached.
  bool cut = !readInput(&file, name, &bytes, kMaxProfileBytes);
  Source source = sourceOver(bytes.data, bytes.size);
  source.name = name;
  Source* in = &source;

  char word[kWordCapacity];
  readString(in, word, sizeof word);
  skipWhite(in);
  portWord = 0;
  bool tooLong = false;
  int stop = readModel(in, model, &tooLong);
  if (isWhite(stop) && !expectChar(',', in, false)) {
    std::size_t len = readString(in, word, sizeof word);
    portWord = portFromWord(word, len);
  }
  if (tooLong) model[0] = '\0';  // no model is that long: an unknown one
  for (char* m = model; *m; m++)
    if (*m >= 'A' && *m <= 'Z') *m = (char)(*m + ('a' - 'A'));

  std::int16_t numbers[3];
  for (std::int16_t& number : numbers) {
    expectChar(',', in, true);
    readString(in, word, sizeof word);
    number = readInteger(in);
  }
  profileNumber1 = numbers[0];
  profileNumber2 = numbers[1];
  profileNumber3 = (std::uint8_t)numbers[2];

  expectChar(',', in, true);
  readString(in, word, sizeof word);
  int count = 0;
  std::size_t firstTooMany = 0;  // the value that does not fit
  while (!expectChar(',', in, true) && !expectChar(';', in, true)) {
    std::int16_t value = readInteger(in);
    if (count < kMaxBackspaceBytes) backspaceString[count] = (char)value;
    if (count == kMaxBackspaceBytes) firstTooMany = in->tokenStart;
    count++;
  }
  backspaceString[count < kMaxBackspaceBytes ? count : kMaxBackspaceBytes] = '\0';
  if (count > kMaxBackspaceBytes) {
    in->tokenStart = firstTooMany;
    parseError("Profile backspace string too long", in);
  }

  for (int field = 6; field <= 8; field++) {
    expectChar(',', in, true);
    readString(in, word, sizeof word);
    skipWhite(in);
  }
  if (cut && sourceLeft(in) == 0) {
    in->tokenStart = in->size;  // where the reading stopped
    parseErrorWithoutContext("Unexpected end-of-file", in);
  }
}
