/*
 * Runs a table of hosts, good and bad, through deviceSocketProblem and compares the exact message,
 * or nullptr for a host that may name a printer. The rows share the label and name strings built
 * at the top, which sit right at the length limits.
 */
#include "pendrel/printer/device.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SocketTargets, HostsThatCanNeverResolveAreRefused) {
  // 63 letters is the longest label allowed; 64 is one too many, though "label64.lan" stays far
  // below the limit for the whole name.
  const std::string label63(63, 'a'), label64(64, 'a');
  // Labels joined by dots grow the name 63, 127, 191, 255; the cut to 253 leaves a last label of
  // 61 letters.
  std::string name253, name254;
  while (name253.size() < 253) name253 += name253.empty() ? label63 : "." + label63;
  name253.resize(253);
  // The last label is now 62 letters, still valid, so only the total length can be at fault.
  name254 = name253 + "b";
  const char* const kNotAName =
      "the host is neither a host name nor an IPv4 address (an IPv6 address goes in brackets)";
  struct Row {
    std::string host;
    const char* problem;  // nullptr: it may name a printer
  };
  // The row of 300 letters breaks both the label and the name limit; the message expected is the
  // one about the name.
  const Row rows[] = {
      {"printer", nullptr},
      {"printer.office.lan", nullptr},
      {"printer.office.lan.", nullptr},
      {"print_server-2.lan", nullptr},
      {"192.0.2.7", nullptr},
      {"2printer", nullptr},
      {label63 + ".lan", nullptr},
      {name253, nullptr},
      {name253 + ".", nullptr},
      {"[::1]", nullptr},
      {"[2001:db8::7]:9100", nullptr},
      {"[fe80::1%eth0]:9100", nullptr},
      {"[fe80::1%2]", nullptr},
      {"[::ffff:192.0.2.7]", nullptr},
      {"host with space", kNotAName},
      {" 127.0.0.1", kNotAName},
      {"printer ", kNotAName},
      {"-printer", kNotAName},
      {"printer-", kNotAName},
      {"printer-.lan", kNotAName},
      {"a..b", kNotAName},
      {".printer", kNotAName},
      {"printer..", kNotAName},
      {".", kNotAName},
      {"pr\xc3\xa9nter", kNotAName},
      {"printer/lp", kNotAName},
      {label64 + ".lan", kNotAName},
      {"::1", kNotAName},
      {name254, "the host name is longer than 253 characters"},
      {std::string(300, 'h'), "the host name is longer than 253 characters"},
      {"[printer]", "the host in brackets is no IPv6 address"},
      {"[192.0.2.7]", "the host in brackets is no IPv6 address"},
      {"[fe80::1%]", "the host in brackets is no IPv6 address"},
      {"[fe80::1%eth 0]", "the host in brackets is no IPv6 address"},
      {"[]", "no host is given"},
  };
  for (const Row& row : rows) {
    std::string target = "socket://" + row.host;
    const char* problem = deviceSocketProblem(target.c_str());
    // EXPECT_STREQ takes two null pointers as equal and null against any text as different, so
    // accepted hosts need no separate check.
    EXPECT_STREQ(problem, row.problem) << target;
  }
}

}  // namespace
