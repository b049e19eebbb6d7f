/*
 * Turns the profile's port and type words, and the wait times in the environment, into the values
 * the printer code works with. Each time goes through one parser that yields milliseconds or -1,
 * so the callers differ only in the range they accept and in whether they complain. Two formatters
 * turn milliseconds back into text for messages. Nothing is cached: the environment is read again
 * on each call.
 */
#include "pendrel/settings/settings.h"

#include <cstdio>
#include <cstdlib>

#include "pendrel/console/console.h"
#include "runtime/term.h"

namespace {
// A day in milliseconds, 86400000, fits an int, so the casts of accepted values lose nothing.
constexpr long kMaxMs = 86400L * 1000;
constexpr int kScriptWaitMs = 120 * 1000;  // nobody may be there to break off the wait

struct Variable {
  const char* name;
  int TimeLimits::*limit;
};

constexpr Variable kVariables[] = {
    {"PENDREL_CONFIRM", &TimeLimits::confirmMs},
    {"PENDREL_CONNECT", &TimeLimits::connectMs},
    {"PENDREL_ACCEPT", &TimeLimits::acceptMs},
    {"PENDREL_PAUSE", &TimeLimits::pauseMs},
    {"PENDREL_RETRY", &TimeLimits::retryMs},
    {"PENDREL_BUSY", &TimeLimits::busyMs},
    {"PENDREL_CUPS_CONNECT", &TimeLimits::cupsConnectMs},
    {"PENDREL_CUPS_ANSWER", &TimeLimits::cupsAnswerMs},
};

// Seconds as digits, with an optional fraction where fraction is set
// ("2", "0.05", ".5", "3."), in milliseconds; digits past the third of the
// fraction are dropped. -1 when the text is no such number or the value
// passes a day.
long parseSeconds(const char* text, bool fraction) {
  long ms = 0;
  int digits = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; p++, digits++) {
    // Each digit shifts the sum in milliseconds: "12" gives 1000, then 12000. Checking the limit
    // at every digit keeps long input from overflowing.
    ms = ms * 10 + (*p - '0') * 1000;
    if (ms > kMaxMs) return -1;
  }
  if (fraction && *p == '.') {
    p++;
    // The scale runs 100, 10, 1, then 0 by integer division, so a fourth digit adds nothing.
    for (long scale = 100; *p >= '0' && *p <= '9'; p++, digits++, scale /= 10)
      ms += (*p - '0') * scale;
  }
  // Catches trailing text, a lone point, and a fraction that passes the day, as in "86400.5".
  if (*p != '\0' || digits == 0 || ms > kMaxMs) return -1;
  return ms;
}

// Unset, the wait is bounded where nobody may be there to type Ctrl-C.
int defaultWaitMs() { return termIsTerminal() ? 0 : kScriptWaitMs; }

bool readWait(TimeLimits* limits) {
  const char* text = std::getenv("PENDREL_WAIT");
  if (!text) {
    limits->waitMs = defaultWaitMs();
    return true;
  }
  long ms = parseSeconds(text, false);
  if (ms < 0) {
    consolePrintf(
        "The printer setting PENDREL_WAIT=\"%s\" can never work: the value must be a whole "
        "number of seconds from 0 (no limit) to 86400.\n",
        text);
    return false;
  }
  limits->waitMs = (int)ms;
  return true;
}
}  // namespace

Port portOfWord(std::uint16_t word) {
  // Must come first: 0x0001 has neither high bit and would otherwise count as the standard device.
  if (word == 0x0001) return Port{PortKind::kCapture, 0};
  if ((word & 0xC0) == 0) return Port{PortKind::kStandard, 0};
  return Port{(word & 0x80) ? PortKind::kParallel : PortKind::kSerial, word & 3};
}

PrinterKind printerKindOfType(std::uint16_t type) {
  return PrinterKind{type, (type & 0x60) == 0x20, (type & 0x60) != 0, type == 0x110};
}

// Unset variables leave their fields alone, so the caller fills in defaults beforehand. On
// failure, fields set earlier in the table stay changed.
bool readTimeLimits(TimeLimits* limits) {
  for (const Variable& v : kVariables) {
    const char* text = std::getenv(v.name);
    if (!text) continue;
    long ms = parseSeconds(text, true);
    // Refuses 0 too, which "0.0004" becomes once its digits are cut.
    if (ms < 1) {
      consolePrintf(
          "The printer setting %s=\"%s\" can never work: the value must be a number of seconds "
          "from 0.001 to 86400.\n",
          v.name, text);
      return false;
    }
    limits->*v.limit = (int)ms;
  }
  return readWait(limits);
}

int fileWaitMs() {
  const char* text = std::getenv("PENDREL_WAIT");
  long ms = text ? parseSeconds(text, false) : -1;
  return ms < 0 ? defaultWaitMs() : (int)ms;
}

void describeSeconds(int ms, char* out, std::size_t capacity) {
  // Whole milliseconds, without trailing zeros of the fraction.
  char fraction[8] = "";
  if (ms % 1000 != 0) {
    std::snprintf(fraction, sizeof fraction, ".%03d", ms % 1000);
    // 50 ms gives ".050", then ".05"; a nonzero remainder guarantees a digit that stops the loop.
    for (int i = 3; fraction[i] == '0'; i--) fraction[i] = '\0';
  }
  std::snprintf(out, capacity, "%d%s", ms / 1000, fraction);
}

void describeLimit(int ms, char* out, std::size_t capacity) {
  if (ms == 1000) {
    std::snprintf(out, capacity, "a second");
    return;
  }
  char seconds[24];
  describeSeconds(ms, seconds, sizeof seconds);
  std::snprintf(out, capacity, "%s seconds", seconds);
}
