// Files for tests: a scratch directory removed with its contents, whole
// files written and read in one call, and a path quoted for the shell.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// A word for the shell that stands for text as it is, whatever it holds.
inline std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The system's temporary directory, as an absolute path: TMPDIR where that
// is a directory one can write in (as the C library takes it), else /tmp.
inline std::string temporaryBase() {
  const char* tmpdir = std::getenv("TMPDIR");
  struct stat st;
  std::string base = "/tmp";
  if (tmpdir && stat(tmpdir, &st) == 0 && S_ISDIR(st.st_mode) && access(tmpdir, W_OK | X_OK) == 0)
    base = tmpdir;
  if (base[0] != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) std::abort();
    base = std::string(cwd) + "/" + base;
    std::free(cwd);
  }
  return base;
}

// A fresh empty directory under the system's temporary directory, removed
// with its contents when the object goes.
class TempDir {
 public:
  TempDir() {
    const std::string base = temporaryBase();
    std::string tmpl = base + "/qt-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
  }
  ~TempDir() {
    const std::string path = shellQuoted(path_);
    const std::string cmd = "chmod -R u+rwx " + path + " 2>/dev/null; rm -rf " + path;
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), (std::streamsize)bytes.size());
}

// Empty when the file is missing; only regular files are read (a device
// such as /dev/zero reads without end).
inline std::string readFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline bool fileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The names in a directory, without "." and "..".
inline std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = d ? readdir(d) : nullptr)
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
  if (d) closedir(d);
  return names;
}
