// The printer settings of a run, decoded once: the front end makes them
// from the profile and the environment at start-up and hands them to the
// printer code, so that front/ and printer/ never include each other.
#pragma once

#include <cstddef>
#include <cstdint>

// The printer connection, from the profile's port word: 0x80+n LPT(n+1),
// 0x40+n COM(n+1), 1 the capture file, 0 the standard printer device.
enum class PortKind { kStandard, kParallel, kSerial, kCapture };

struct Port {
  PortKind kind;
  int unit;  // from 0: LPT1, COM1
};

Port portOfWord(std::uint16_t word);

// What the command set asks of the printer type word. Bits 5 and 6 choose
// the family, but two tests of them grew apart, and they agree for every
// named model, not for every custom type: each form keeps to the one it
// always used.
struct PrinterKind {
  std::uint16_t type;
  bool canonSetUp;      // the Canon set-up and reset sequences: bits 5 and 6 are 01
  bool canonFontAndMoves;  // the Canon default font and vertical moves, and 0x80 to 0x9F
                           // taken as controls: either bit set
  bool movesInRows;     // the first LaserJet (0x110), whose moves count in rows
};

PrinterKind printerKindOfType(std::uint16_t type);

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
  int waitMs;         // a printer stays not ready before the run gives up, and a file
                      // another run is writing is waited for, 0: never (PENDREL_WAIT,
                      // whole seconds; unset: 120 when standard input is not a
                      // terminal, else never)
};

constexpr TimeLimits kDefaultTimeLimits = {30000, 1000, 1000, 1000, 200, 10, 2000, 10000, 0};

// The time limits the environment sets, over the defaults. A value that is
// not a number of seconds from 0.001 to 86400 (for PENDREL_WAIT a whole
// number from 0) is said, naming the variable, and gives false.
bool readTimeLimits(TimeLimits* limits);

// The wait of PENDREL_WAIT for a run that prints nothing, whose one wait
// it bounds is that for a file another run is writing: as readTimeLimits
// reads it, and the default for a value that can never work, which only
// the listing refuses.
int fileWaitMs();

// A time limit for messages: "a second", "30 seconds", "0.05 seconds";
// describeSeconds gives the number alone: "1", "30", "0.05".
void describeLimit(int ms, char* out, std::size_t capacity);
void describeSeconds(int ms, char* out, std::size_t capacity);

// The settings of a run.
struct Settings {
  Port port;
  PrinterKind printer;
  TimeLimits limits;
};
