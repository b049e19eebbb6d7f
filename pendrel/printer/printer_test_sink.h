// A memory sink standing in for the printer device in unit tests: records
// every byte accepted, can refuse a given number of writes first or take
// only a few bytes per write, and logs the pauses instead of waiting.
#pragma once

#include <string>
#include <vector>

#include "pendrel/printer/channel.h"
#include "pendrel/printer/commands.h"
#include "pendrel/settings/settings.h"
#include "tests/support/text.h"

struct MemorySink {
  std::string bytes;
  int refuse = 0;  // writes to refuse before accepting again
  DeviceStatus refusal = DeviceStatus::NotReady;
  std::size_t chunk = 0;  // the most one write takes; 0: no limit
  int writes = 0;
  int finishes = 0;
  DeviceStatus finishStatus = DeviceStatus::Accepted;
  std::vector<int> pauses;
  DeviceKind lastKind = DeviceKind::Standard;
  int lastUnit = -1;
};

inline MemorySink& memorySink() {
  static MemorySink sink;
  return sink;
}

inline DeviceStatus memoryWrite(DeviceKind kind, int unit, const unsigned char* bytes,
                                std::size_t n, std::size_t* taken) {
  MemorySink& s = memorySink();
  s.writes++;
  s.lastKind = kind;
  s.lastUnit = unit;
  *taken = 0;
  if (s.refuse > 0) {
    s.refuse--;
    return s.refusal;
  }
  *taken = s.chunk && s.chunk < n ? s.chunk : n;
  s.bytes.append((const char*)bytes, *taken);
  return *taken == n ? DeviceStatus::Accepted : DeviceStatus::NotReady;
}

inline DeviceStatus memoryFinish(DeviceKind, int) {
  memorySink().finishes++;
  return memorySink().finishStatus;
}

inline const char* memoryTarget(DeviceKind, int) { return "memory"; }
inline const char* memoryVariable(DeviceKind, int) { return "PENDREL_TEST"; }
inline const char* memoryProblem(DeviceKind, int) { return "refused"; }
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
  // The job so far: the channel's last block goes out first.
  std::string take() {
    prFinish();
    std::string b = memorySink().bytes;
    memorySink().bytes.clear();
    return b;
  }

 private:
  PrinterDevice device_ = {memoryWrite,    memoryFinish,  memoryTarget,
                           memoryVariable, memoryProblem, memoryPause};
};
