#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/file_replace.h"

#include <unistd.h>

bool flushFileToDisk(std::FILE* file) { return fsync(fileno(file)) == 0; }

bool replaceFile(const std::string& from, const std::string& to, std::string* reason) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  *reason = std::strerror(errno);
  return false;
}
