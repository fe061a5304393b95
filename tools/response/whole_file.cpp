/*
 * Writes the content to a ".part" file beside the target and renames it only after a successful
 * close, removing it on failure.
 */
#include "tools/response/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/named_files.h"
#include "tools/response/file_replace.h"

bool writeWholeFile(const std::string& path, const std::string& content, std::string* reason) {
  const std::string part = path + ".part";
  // Cleared so that a stale error is not reported as this one's reason.
  errno = 0;
  std::FILE* file = openNamedFile(part, "wb");
  if (file == nullptr) {
    *reason = errno != 0 ? std::strerror(errno) : "it cannot be created";
    return false;
  }
  errno = 0;
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size() && std::fflush(file) == 0;
  // Kept before fclose, which may change errno.
  const int writeError = errno;
  // Closed even after a failed write, before the part file is removed.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    *reason = writeError != 0 ? std::strerror(writeError) : "it could not be written whole";
    removeNamedFile(part);
    return false;
  }
  if (!replaceFile(part, path, reason)) {
    removeNamedFile(part);
    return false;
  }
  return true;
}
