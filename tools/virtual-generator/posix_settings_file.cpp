// The settings file seam for the virtual generator: the panel's file is only
// ever read. Opening for writing and every write are refused, so the store
// treats the file as read-only and can never change it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "settings/settings_array.h"
#include "settings/settings_file.h"

namespace {

// Handles are descriptor + 1, because descriptor 0 is valid but 0 is kNoFile.
int descriptorOf(FileHandle file) { return static_cast<int>(file - 1); }

}  // namespace

FileHandle fileOpenExisting(const char* name, FileOpenMode mode) {
  if (mode == FileOpenMode::ReadWriteShareRead) return kNoFile;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return kNoFile;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {  // a folder is no settings file
    ::close(fd);
    return kNoFile;
  }
  return static_cast<FileHandle>(fd) + 1;
}

FileHandle fileCreate(const char*) { return kNoFile; }

bool fileReadAll(FileHandle file, SettingsArray<char>* content) {
  const int fd = descriptorOf(file);
  if (::lseek(fd, 0, SEEK_SET) < 0) return false;
  content->resize(0);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // a directory, for instance
    }
    if (!content->append(buffer, static_cast<std::size_t>(n))) return false;  // no memory for it
  }
}

bool fileWriteAll(FileHandle, const char*, std::size_t) { return false; }
bool fileCut(FileHandle, uint64_t) { return false; }

void fileClose(FileHandle file) { ::close(descriptorOf(file)); }
