// A memory sink standing in for the printer device in unit tests: records
// every byte accepted, can refuse a given number of sends first, and logs
// the pauses instead of waiting.
#pragma once

#include <string>
#include <vector>

#include "pendrel/printer/channel.h"
#include "pendrel/printer/commands.h"
#include "pendrel/settings/settings.h"
#include "tests/support/text.h"

struct MemorySink {
  std::string bytes;
  int refuse = 0;  // sends to refuse before accepting again
  int sends = 0;
  std::vector<int> pauses;
  DeviceKind lastKind = DeviceKind::Standard;
  int lastUnit = -1;
};

inline MemorySink& memorySink() {
  static MemorySink sink;
  return sink;
}

inline DeviceStatus memorySend(DeviceKind kind, int unit, int byte) {
  MemorySink& s = memorySink();
  s.sends++;
  s.lastKind = kind;
  s.lastUnit = unit;
  if (s.refuse > 0) {
    s.refuse--;
    return DeviceStatus::NotReady;
  }
  s.bytes += (char)byte;
  return DeviceStatus::Accepted;
}

inline void memoryPause(int ms) { memorySink().pauses.push_back(ms); }

// While alive: the printer is the memory sink on LPT1 with the given type,
// and the native tables start empty.
class SinkPrinter {
 public:
  explicit SinkPrinter(int type = 0x115, int port = 0x80) {
    memorySink() = MemorySink();
    prSetDevice(&device_);
    printerType = (std::uint16_t)type;
    portWord = (std::uint16_t)port;
    clearNativeTables();
  }
  ~SinkPrinter() {
    prSetDevice(nullptr);
    clearNativeTables();
    portWord = 0;
    printerType = 0x110;
  }
  std::string take() {
    std::string b = memorySink().bytes;
    memorySink().bytes.clear();
    return b;
  }

 private:
  PrinterDevice device_ = {memorySend, memoryPause};
};
