// Test support: the last step of starting a built program in a child.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// Runs program with args in place of the child (127 when it can't). No run
// reaches the machine's own print spooler unless its test names one.
[[noreturn]] inline void execProgram(const std::string& program,
                                     const std::vector<std::string>& args) {
  if (!getenv("CUPS_SERVER")) setenv("CUPS_SERVER", "/dev/null/no-cups-server", 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}
