/*
 * Finds a reason for a failed read by trying again in stages: stat, file type, open, then one
 * byte. The first stage that fails supplies the text.
 */
#include "tools/send/file_trouble.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string fileTrouble(const std::string& path) {
  // Looked at before it is opened: opening a pipe with no writer would wait.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return "it is no plain file (a device or a pipe)";
  // Cleared so that a code left by an earlier call is not taken for this failure's reason.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return errno != 0 ? std::strerror(errno) : "it cannot be opened";
  char byte = 0;
  errno = 0;
  // Reading nothing is a failure only with the error flag set; an empty file also gives 0.
  const bool failed = std::fread(&byte, 1, 1, file) == 0 && std::ferror(file);
  // Saved before fclose, which may change errno.
  const int code = errno;
  std::fclose(file);
  if (failed) return code != 0 ? std::strerror(code) : "it cannot be read";
  return "it could not be read at the time";
}
