/*
 * Reads plain files through POSIX descriptors, each handed out as a handle one higher than its
 * number.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tools/send/read_only_file.h"

namespace {
int descriptorOf(FileHandle file) { return static_cast<int>(file - 1); }
}  // namespace

FileHandle openForReadingOnly(const std::string& path) {
  // O_NONBLOCK keeps a named pipe without a writer from hanging the open before fstat can refuse
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return kNoFile;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {  // a folder or a device is no settings file
    ::close(fd);
    return kNoFile;
  }
  return static_cast<FileHandle>(fd) + 1;
}

bool nothingAt(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling link counts as something there.
  return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

bool readWholeFile(FileHandle file, SettingsArray<char>* content) {
  const int fd = descriptorOf(file);
  content->resize(0);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      // A signal that arrives before any byte is read only means trying again.
      if (errno == EINTR) continue;
      return false;
    }
    if (!content->append(buffer, static_cast<std::size_t>(n))) return false;  // no memory for it
  }
}

void closeReadFile(FileHandle file) { ::close(descriptorOf(file)); }
