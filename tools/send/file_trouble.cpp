/*
 * Goes through the steps of reading again, from the kind of file to opening it and reading one
 * byte, and reports the first that fails.
 */
#include "tools/send/file_trouble.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/named_files.h"

std::string fileTrouble(const std::string& path) {
  // Looked at before it is opened: opening a pipe with no writer would wait.
  errno = 0;
  switch (namedFileKind(path)) {
    case NamedFileKind::Missing: return errno != 0 ? std::strerror(errno) : "it cannot be found";
    case NamedFileKind::Folder: return std::strerror(EISDIR);
    case NamedFileKind::Other: return "it is no plain file (a device or a pipe)";
    case NamedFileKind::PlainFile: break;
  }
  errno = 0;
  std::FILE* file = openNamedFile(path, "rb");
  if (file == nullptr) return errno != 0 ? std::strerror(errno) : "it cannot be opened";
  char byte = 0;
  errno = 0;
  // An empty file gives no byte either; only ferror tells that from a failed read.
  const bool failed = std::fread(&byte, 1, 1, file) == 0 && std::ferror(file);
  // Kept before fclose, which may change errno.
  const int code = errno;
  std::fclose(file);
  if (failed) return code != 0 ? std::strerror(code) : "it cannot be read";
  // All steps worked this time, so the earlier cause is gone.
  return "it could not be read at the time";
}
