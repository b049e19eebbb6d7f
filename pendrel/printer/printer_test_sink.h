// The printer for unit tests of the layers above the channel: the job is
// taken from memory instead of being delivered, so no device is involved.
#pragma once

#include <string>

#include "pendrel/printer/channel.h"
#include "pendrel/printer/commands.h"
#include "pendrel/settings/settings.h"
#include "runtime/bytes.h"
#include "tests/support/text.h"

// While alive: the printer has the given type and port, the job starts
// empty, and so do the native tables.
class SinkPrinter {
 public:
  explicit SinkPrinter(int type = 0x115, int port = 0x80) {
    take();
    printerType = (std::uint16_t)type;
    portWord = (std::uint16_t)port;
    clearNativeTables();
  }
  ~SinkPrinter() {
    take();
    clearNativeTables();
    portWord = 0;
    printerType = 0x110;
  }
  SinkPrinter(const SinkPrinter&) = delete;
  SinkPrinter& operator=(const SinkPrinter&) = delete;

  // The job so far; a new one starts.
  std::string take() {
    Bytes job;
    prTakeJob(&job);
    std::string bytes(job.data ? (const char*)job.data : "", job.size);
    bytesFree(&job);
    return bytes;
  }
};
