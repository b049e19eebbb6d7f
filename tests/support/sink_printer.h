// The printer for unit tests of the layers above the channel: the job is
// taken from memory instead of being delivered, so no device is involved.
#pragma once

#include <unistd.h>

#include <string>

#include "pendrel/printer/channel.h"
#include "pendrel/settings/settings.h"
#include "runtime/bytes.h"

// A printer of the given type, port and limits, whose job starts empty; it
// stands for the Printer it holds.
class SinkPrinter {
 public:
  explicit SinkPrinter(int type = 0x115, int port = 0x80,
                       const TimeLimits& limits = kDefaultTimeLimits) {
    Settings settings{portOfWord((std::uint16_t)port), printerKindOfType((std::uint16_t)type),
                      limits};
    prStart(&printer, settings);
  }
  ~SinkPrinter() {
    bytesFree(&printer.job);
    if (printer.capture >= 0) close(printer.capture);
  }
  SinkPrinter(const SinkPrinter&) = delete;
  SinkPrinter& operator=(const SinkPrinter&) = delete;

  operator Printer*() { return &printer; }

  // The job so far; a new one starts.
  std::string take() {
    Bytes job;
    prTakeJob(&printer, &job);
    std::string bytes(job.data ? (const char*)job.data : "", job.size);
    bytesFree(&job);
    return bytes;
  }

  Printer printer;
};
