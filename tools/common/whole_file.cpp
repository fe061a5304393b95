/*
 * Writes a file by way of a ".part" file beside it, and reads one up to a size limit. Writing runs
 * in a fixed order: write, close, flush to the disk, rename; a failure after the part file is
 * opened removes it.
 */
#include "tools/common/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/common/file_replace.h"
#include "tools/common/named_files.h"

bool writeWholeFile(const std::string& path, const std::string& content, std::string* reason) {
  const std::string part = path + ".part";
  errno = 0;
  std::FILE* file = openNamedFile(part, "wb");
  if (file == nullptr) {
    *reason = errno != 0 ? std::strerror(errno) : "it cannot be created";
    return false;
  }
  // errno is cleared so that a leftover value is not reported, and saved before fclose can change
  // it.
  errno = 0;
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size() && std::fflush(file) == 0;
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    *reason = writeError != 0 ? std::strerror(writeError) : "it could not be written whole";
    removeNamedFile(part);
    return false;
  }
  // The flush comes before the rename, so the target's name never passes to content still missing
  // from the disk.
  if (!flushFileToDisk(part, reason) || !replaceFile(part, path, reason)) {
    removeNamedFile(part);
    return false;
  }
  return true;
}

FileRead readWholeFile(const std::string& path, std::size_t most, std::string* content, std::string* reason) {
  content->clear();
  errno = 0;
  std::FILE* file = openNamedFile(path, "rb");
  if (file == nullptr) {
    if (errno == ENOENT) return FileRead::Missing;
    *reason = errno != 0 ? std::strerror(errno) : "it cannot be opened";
    return FileRead::Failed;
  }
  char buffer[4096];
  bool tooLong = false;
  std::size_t got = 0;
  errno = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    // Checked before appending, so `content` never grows past `most`; a file of exactly `most`
    // bytes is read.
    if (content->size() + got > most) {
      tooLong = true;
      break;
    }
    content->append(buffer, got);
  }
  // A folder opens on Linux and fails at the first read (EISDIR).
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (!failed && !tooLong) return FileRead::Read;
  *reason = tooLong ? "longer than " + std::to_string(most) + " bytes"
                    : (readError != 0 ? std::strerror(readError) : std::string("it could not be read whole"));
  content->clear();
  return FileRead::Failed;
}
