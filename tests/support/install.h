// Test support for the tests of what the build installs and packages: a
// shell, the tools on PATH and CMake's own, and the files an install holds
// under its prefix.
#pragma once

#include <string>

#include "tests/support/harness.h"

// How the tools run: from /, without input, with the temporary directory
// that the tests take.
inline RunOptions toolOptions() {
  RunOptions opt;
  opt.cwd = "/";
  opt.noInput = true;
  opt.timeoutSeconds = 110;
  opt.env = {{"TMPDIR", temporaryBase()}};
  return opt;
}

// Runs a shell command; its standard output and error, and its status.
inline RunResult shell(const std::string& command) {
  return runProgram("/bin/sh", {"-c", command + " 2>&1"}, toolOptions());
}

inline bool onPath(const char* tool) {
  return shell(std::string("command -v ") + tool + " >/dev/null").status == 0;
}

// A tool of the CMake that configured the build ("cmake", "cpack"), from
// its cache.
inline std::string cmakeTool(const std::string& name) {
  std::string cache = readFile(buildDir() + "/CMakeCache.txt");
  const std::string key = "CMAKE_COMMAND:INTERNAL=";
  std::size_t at = cache.find(key);
  if (at == std::string::npos) return name;
  at += key.size();
  std::string cmake = cache.substr(at, cache.find('\n', at) - at);
  return cmake.substr(0, cmake.rfind('/') + 1) + name;
}

const char kDebName[] = "quillotype-tools_2.0.0_amd64.deb";

const char* const kInstalledFiles[] = {
    "/share/bash-completion/completions/pendrel",
    "/share/bash-completion/completions/tavlet",
    "/share/man/man1/pendrel.1.gz",
    "/share/man/man1/tavlet.1.gz",
    "/share/doc/quillotype-tools/README.md",
    "/share/doc/quillotype-tools/copyright",
    "/share/doc/quillotype-tools/changelog.gz",
    "/share/doc/quillotype-tools/examples/README.md",
    "/share/doc/quillotype-tools/examples/laserjet2/ljii.prt",
    "/share/doc/quillotype-tools/examples/laserjet2/ljii.prf",
    "/share/doc/quillotype-tools/examples/laserjet2/quiltype.pro",
    "/share/doc/quillotype-tools/examples/laserjet2/ljii-list.png",  // shown by README.md
    "/share/doc/quillotype-tools/examples/canon/canon.prt",
    "/share/doc/quillotype-tools/examples/canon/canon.prf",
    "/share/doc/quillotype-tools/examples/canon/quiltype.pro",
    "/share/doc/quillotype-tools/examples/canon/canon-list.png",  // shown by README.md
};
