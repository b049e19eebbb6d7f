#include "pendrel/settings/settings.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/console_capture.h"

namespace {
const TimeLimits kDefaults = kDefaultTimeLimits;
TimeLimits timeLimits = kDefaults;  // what the tests read into

// Reads the limits with variable set to text (nullptr: unset); the status
// of the end of the program it caused, or -1, and what it said.
int readWith(const char* variable, const char* text, std::string* said) {
  if (text) setenv(variable, text, 1);
  ConsoleCapture console;
  int status = readTimeLimits(&timeLimits) ? -1 : 1;
  unsetenv(variable);
  *said = console.text();
  return status;
}

// Each variable sets its own limit, in seconds.
TEST(TimeLimits, EachVariableSetsItsLimit) {
  struct Row {
    const char* variable;
    int TimeLimits::*limit;
    int before;
  };
  const Row rows[] = {
      {"PENDREL_CONFIRM", &TimeLimits::confirmMs, 30000},
      {"PENDREL_CONNECT", &TimeLimits::connectMs, 1000},
      {"PENDREL_ACCEPT", &TimeLimits::acceptMs, 1000},
      {"PENDREL_PAUSE", &TimeLimits::pauseMs, 1000},
      {"PENDREL_RETRY", &TimeLimits::retryMs, 200},
      {"PENDREL_BUSY", &TimeLimits::busyMs, 10},
      {"PENDREL_CUPS_CONNECT", &TimeLimits::cupsConnectMs, 2000},
      {"PENDREL_CUPS_ANSWER", &TimeLimits::cupsAnswerMs, 10000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.variable);
    timeLimits = kDefaults;
    EXPECT_EQ(timeLimits.*r.limit, r.before);
    setenv(r.variable, "2.5", 1);
    EXPECT_TRUE(readTimeLimits(&timeLimits));
    unsetenv(r.variable);
    EXPECT_EQ(timeLimits.*r.limit, 2500);
    timeLimits.*r.limit = r.before;
    timeLimits.waitMs = kDefaults.waitMs;  // set whenever the limits are read: below
    EXPECT_EQ(std::memcmp(&timeLimits, &kDefaults, sizeof timeLimits), 0) << "another limit moved";
  }
  timeLimits = kDefaults;
}

TEST(TimeLimits, SecondsAsTheyMayBeWritten) {
  struct Row {
    const char* text;
    int ms;  // -1: refused
  };
  const Row rows[] = {
      {"30", 30000},   {"0.05", 50},  {".5", 500},     {"3.", 3000},     {"0.001", 1},
      {"1.0009", 1000}, {"86400", 86400000}, {"007", 7000},
      {"", -1},        {".", -1},     {"0", -1},       {"0.0004", -1},   {"86400.001", -1},
      {"-1", -1},      {" 1", -1},    {"1 ", -1},      {"1e3", -1},      {"1,5", -1},
      {"2s", -1},      {"99999999999999999999", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("\"") + r.text + "\"");
    timeLimits = kDefaults;
    std::string said;
    int status = readWith("PENDREL_CONFIRM", r.text, &said);
    if (r.ms < 0) {
      EXPECT_EQ(status, 1);
      // The message is written with a bare newline; the captured console text has a carriage
      // return before it.
      EXPECT_EQ(said, std::string("The printer setting PENDREL_CONFIRM=\"") + r.text +
                                    "\" can never work: the value must be a number of seconds "
                                    "from 0.001 to 86400.\r\n");
      EXPECT_EQ(timeLimits.confirmMs, 30000);
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(timeLimits.confirmMs, r.ms);
      EXPECT_EQ(said, "");
    }
  }
  timeLimits = kDefaults;
}

// The bound of a printer that stays not ready: whole seconds, 0 for none;
// unset, none on a terminal and two minutes for a script.
TEST(TimeLimits, WaitForAPrinterInWholeSeconds) {
  struct Row {
    const char* text;  // nullptr: unset
    int ms;            // -1: refused
  };
  const Row rows[] = {
      {nullptr, isatty(0) ? 0 : 120000},
      {"0", 0},  {"2", 2000}, {"86400", 86400000}, {"007", 7000},
      {"2.5", -1}, {"2.", -1}, {"", -1}, {"-1", -1}, {" 2", -1}, {"86401", -1}, {"2s", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text ? std::string("\"") + r.text + "\"" : "unset");
    timeLimits = kDefaults;
    timeLimits.waitMs = -5;
    std::string said;
    int status = readWith("PENDREL_WAIT", r.text, &said);
    if (r.ms < 0) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(said, std::string("The printer setting PENDREL_WAIT=\"") + r.text +
                                    "\" can never work: the value must be a whole number of "
                                    "seconds from 0 (no limit) to 86400.\r\n");
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(timeLimits.waitMs, r.ms);
      EXPECT_EQ(said, "");
    }
    // A run that prints nothing takes the same bound for its file waits,
    // and the default in place of a value the listing refuses, silently.
    if (r.text) setenv("PENDREL_WAIT", r.text, 1);
    ConsoleCapture console;
    EXPECT_EQ(fileWaitMs(), r.ms >= 0 ? r.ms : rows[0].ms);
    EXPECT_EQ(console.text(), "");
    unsetenv("PENDREL_WAIT");
  }
  timeLimits = kDefaults;
}

TEST(TimeLimits, DescribedForMessages) {
  const std::pair<int, const char*> rows[] = {
      {1000, "a second"},     {30000, "30 seconds"},  {50, "0.05 seconds"},
      {1500, "1.5 seconds"},  {1, "0.001 seconds"},   {2000, "2 seconds"},
      {86400000, "86400 seconds"},
  };
  for (const auto& r : rows) {
    char text[32];
    describeLimit(r.first, text, sizeof text);
    EXPECT_STREQ(text, r.second) << r.first;
  }
  char seconds[32];
  describeSeconds(10000, seconds, sizeof seconds);
  EXPECT_STREQ(seconds, "10");
  describeSeconds(1250, seconds, sizeof seconds);
  EXPECT_STREQ(seconds, "1.25");
}
// The port word, decoded once for the channel and the banner.
TEST(Settings, PortOfTheProfilesWord) {
  struct Row {
    std::uint16_t word;
    PortKind kind;
    int unit;
  };
  const Row rows[] = {
      {0x80, PortKind::kParallel, 0}, {0x81, PortKind::kParallel, 1},
      {0x82, PortKind::kParallel, 2}, {0x40, PortKind::kSerial, 0},
      {0x41, PortKind::kSerial, 1},   {0x01, PortKind::kCapture, 0},
      {0x00, PortKind::kStandard, 0},
  };
  for (const Row& r : rows) {
    Port port = portOfWord(r.word);
    EXPECT_EQ(port.kind, r.kind) << r.word;
    EXPECT_EQ(port.unit, r.unit) << r.word;
  }
}

// The three facts the command set asks of a printer type, and the family
// the check takes for it (that of the default font).
TEST(Settings, WhatAPrinterTypeTakes) {
  struct Row {
    std::uint16_t type;
    bool canonSetUp, canonFontAndMoves, movesInRows;
  };
  const Row rows[] = {
      {0x110, false, false, true},  {0x111, false, false, false}, {0x115, false, false, false},
      {0x118, false, false, false}, {0x132, true, true, false},   {0x133, true, true, false},
      {0x120, true, true, false},   {0x140, false, true, false},  {0x160, false, true, false},
      {0x000, false, false, false},
  };
  for (const Row& r : rows) {
    PrinterKind k = printerKindOfType(r.type);
    EXPECT_EQ(k.type, r.type);
    EXPECT_EQ(k.canonSetUp, r.canonSetUp) << r.type;
    EXPECT_EQ(k.canonFontAndMoves, r.canonFontAndMoves) << r.type;
    EXPECT_EQ(k.movesInRows, r.movesInRows) << r.type;
  }
}
}  // namespace
