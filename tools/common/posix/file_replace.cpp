/*
 * Puts a closed file on the disk with fsync and renames files, giving errno's text on failure.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

bool flushFileToDisk(const std::string& path, std::string* reason) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  // The reason is taken before close, which could change errno.
  if (fd < 0 || fsync(fd) != 0) {
    *reason = std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string* reason) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  *reason = std::strerror(errno);
  return false;
}
