// Test support: strace, whose fault injection makes a signal or an error
// happen at a chosen system call of a run, and the calls of a run read
// from its log. Tests that need it skip where it is missing or may not
// trace here.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// strace, where it is installed and may trace here; "" where not.
inline std::string stracePath() {
  static std::string path = [] {
    for (const char* p : {"/usr/bin/strace", "/bin/strace"}) {
      std::string cmd = std::string(p) + " -o /dev/null /bin/true 2>/dev/null";
      if (access(p, X_OK) == 0 && std::system(cmd.c_str()) == 0) return std::string(p);
    }
    return std::string();
  }();
  return path;
}

// The arguments of strace that run program under it, following its
// children, quietly, with straceOptions (-o, -e, -P...) first.
inline std::vector<std::string> straceArgs(const std::vector<std::string>& straceOptions,
                                           const std::string& program,
                                           const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-f", "-qqq"};
  all.insert(all.end(), straceOptions.begin(), straceOptions.end());
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// The calls of a run, by name, in order, from strace's log.
inline std::vector<std::string> callNames(const std::string& log) {
  std::vector<std::string> names;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    // "PID  name(...": the PID is padded to a width of its own.
    std::size_t start = line.find_first_not_of(' ', line.find(' '));
    std::size_t paren = line.find('(');
    if (start == std::string::npos || paren == std::string::npos || paren < start ||
        line.compare(start, 3, "---") == 0 || line.compare(start, 3, "+++") == 0)
      continue;
    names.push_back(line.substr(start, paren - start));
  }
  return names;
}

// The fault that strikes call i of names, and that call alone:
// "inject=NAME:WHAT:when=N", N counting the calls of that name.
inline std::string faultAt(const std::vector<std::string>& names, std::size_t i,
                           const std::string& what) {
  long nth = 0;
  for (std::size_t k = 0; k <= i; k++) nth += names[k] == names[i];
  return "inject=" + names[i] + ":" + what + ":when=" + std::to_string(nth);
}
