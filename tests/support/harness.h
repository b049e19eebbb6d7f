// Runs a built program the way a user would: in a directory of its own, with
// standard input from a byte string, capturing standard output and the exit
// status, so the end-to-end tests can compare them byte for byte.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/text.h"

struct RunResult {
  std::string out;        // everything written to standard output
  int status;             // exit status, or 128 + signal number
  bool signaled = false;  // ended by a signal, not an exit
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
  std::vector<std::string> under;  // a command the program runs under ("setpriv", ..., "--")
};

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& opt);

// A program started as runProgram starts it, for a test that acts while it
// runs: its output is read as it comes.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& args,
                 const RunOptions& opt);
  ~StartedProgram();  // a program still running is killed
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }

  // Waits until the output has shown text `times` times; false when the
  // output ends or 20 s pass first.
  bool waitFor(const std::string& text, int times = 1);

  // Reads the output to its end and reaps the program, which is killed
  // (status 128 + 9) once opt.timeoutSeconds have passed since its start.
  // writeCalls, when given, gets the count of the program's write calls.
  RunResult finish(long* writeCalls = nullptr);

 private:
  bool readSome(int ms);  // false at the end of the output

  pid_t pid_ = -1;
  pid_t feeder_ = -1;
  int out_ = -1;
  bool killed_ = false;
  bool ended_ = false;
  bool reaped_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::string seen_;
};

// The paths of the built programs, the build tree and the source tree,
// passed in by the build.
std::string pendrelPath();
std::string tavletPath();
std::string buildDir();
std::string sourceDir();

// pendrel run in dir as the end-to-end tests run it: without PATH (unless
// opt.env sets one), standard input the bytes of input through a pipe, or
// /dev/null when there is no input (an empty one is a pipe that ends at
// once); opt's other settings as given. pendrelOptions gives the options
// of such a run, for a StartedProgram.
RunOptions pendrelOptions(const std::string& dir, std::optional<std::string> input,
                          RunOptions opt = {});
RunResult runPendrel(const std::string& dir, const std::vector<std::string>& args,
                     std::optional<std::string> input = std::nullopt, RunOptions opt = {});
inline RunResult runPendrel(const TempDir& dir, const std::vector<std::string>& args,
                            std::optional<std::string> input = std::nullopt, RunOptions opt = {}) {
  return runPendrel(dir.path(), args, std::move(input), std::move(opt));
}

// The two banner lines of pendrel for a model and port text such as
// "LaserJetII lpt1" (line feeds; crlf() gives the console form).
std::string pendrelBanner(const std::string& modelAndPort);

// How every pendrel run without a profile begins: the two messages about
// it, then the banner naming the LaserJet.
std::string noProfileHead();

// The usage text of pendrel, with line feeds.
extern const char kPendrelUsage[];
