// The program-wide printer settings: the front end fills them at start-up
// from the profile and the environment, the printer code reads them.
#pragma once

#include <cstddef>
#include <cstdint>

// Printer connection: 0x80+n LPT(n+1), 0x40+n COM(n+1), 1 the capture file,
// 0 the standard printer device.
extern std::uint16_t portWord;

// Printer type word; bits 5 and 6 choose the HP (0) or Canon (0x20) family.
extern std::uint16_t printerType;

// How long the printer connections wait, in milliseconds. Each has an
// environment variable that sets it in seconds (a decimal fraction allowed,
// but for PENDREL_WAIT).
struct TimeLimits {
  int confirmMs;      // a network printer confirms the end of the job (PENDREL_CONFIRM)
  int connectMs;      // a network printer takes the connection (PENDREL_CONNECT)
  int acceptMs;       // a device takes a byte, or it is not ready (PENDREL_ACCEPT)
  int pauseMs;        // after the not-ready messages (PENDREL_PAUSE)
  int retryMs;        // between retries of the same bytes (PENDREL_RETRY)
  int busyMs;         // between tries while a device is busy (PENDREL_BUSY)
  int cupsConnectMs;  // a CUPS server answers a connection (PENDREL_CUPS_CONNECT)
  int cupsAnswerMs;   // a CUPS server answers a request (PENDREL_CUPS_ANSWER)
  int waitMs;         // a printer stays not ready before the run gives up, 0: never
                      // (PENDREL_WAIT, whole seconds; unset: 120 when standard input
                      // is not a terminal, else never)
};
extern TimeLimits timeLimits;

// Takes the time limits the environment sets. A value that is not a number
// of seconds from 0.001 to 86400 (for PENDREL_WAIT a whole number from 0)
// ends the program with status 1, naming the variable.
void readTimeLimits();

// A time limit for messages: "a second", "30 seconds", "0.05 seconds";
// describeSeconds gives the number alone: "1", "30", "0.05".
void describeLimit(int ms, char* out, std::size_t capacity);
void describeSeconds(int ms, char* out, std::size_t capacity);
