// Runs a built program the way a user would: in a directory of its own, with
// standard input from a byte string, capturing standard output and the exit
// status, so the end-to-end tests can compare them byte for byte.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/text.h"

struct RunResult {
  std::string out;  // everything written to standard output
  int status;       // exit status, or 128 + signal number
};

struct RunOptions {
  RunOptions() = default;
  RunOptions(std::string dir, std::string bytes) : cwd(std::move(dir)), input(std::move(bytes)) {}

  std::string cwd;                 // working directory (required)
  std::string input;               // bytes on standard input
  bool noInput = false;            // standard input closed at once (/dev/null)
  std::vector<std::pair<std::string, std::string>> env;  // set or override
  std::vector<std::string> unsetEnv;
  int timeoutSeconds = 20;         // killed after this (status 128 + 9)
  long fileSizeLimit = -1;         // RLIMIT_FSIZE in bytes, -1: as it is
  int killAfterUs = -1;            // SIGTERM after this many microseconds
};

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& opt);

// The paths of the built programs, passed in by the build.
std::string pendrelPath();
std::string tavletPath();

// The two banner lines of pendrel for a model and port text such as
// "LaserJetII lpt1" (line feeds; crlf() gives the console form).
std::string pendrelBanner(const std::string& modelAndPort);

// How every pendrel run without a profile begins: the two messages about
// it, then the banner naming the LaserJet.
std::string noProfileHead();
