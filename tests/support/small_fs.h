// Test support: a small tmpfs, so that a test can run a file system full
// for real. Mounting needs root; elsewhere mounted() is false and the test
// skips.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

class SmallFileSystem {
 public:
  // Mounts a tmpfs of about bytes over dir (made if need be), its top
  // directory with mode 0755.
  SmallFileSystem(const std::string& dir, std::size_t bytes) : dir_(dir) {
    mkdir(dir.c_str(), 0755);
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = geteuid() == 0 && mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  std::string file(const std::string& name) const { return dir_ + "/" + name; }

  // Takes every free block into one file of that name.
  void fill(const std::string& name) const {
    int fd = open(file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    static const char zeros[4096] = {};
    for (std::size_t chunk = sizeof zeros; chunk > 0; chunk /= 2)
      while (write(fd, zeros, chunk) == (ssize_t)chunk) {
      }
    close(fd);
  }

  unsigned long long freeBytes() const {
    struct statvfs fs;
    if (statvfs(dir_.c_str(), &fs) != 0) return 0;
    return (unsigned long long)fs.f_bavail * fs.f_frsize;
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};
