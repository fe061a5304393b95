// The read-only settings file over POSIX open and read, for the native tools.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "settings/read_only_file.h"

namespace {

// Closes the descriptor however the reading ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

ReadOnlyFileOutcome failedWith(int error, std::string* reason) {
  *reason = std::strerror(error);
  return error == ENOENT ? ReadOnlyFileOutcome::Missing : ReadOnlyFileOutcome::Failed;
}

}  // namespace

ReadOnlyFileOutcome readFileReadOnly(const char* path, std::string* content, std::string* reason) {
  content->clear();
  // Non-blocking, so that a FIFO in the file's place cannot hold the tool up
  // before the check below turns it away.
  const Descriptor file(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return failedWith(errno, reason);
  struct stat info;
  if (::fstat(file.get(), &info) != 0) return failedWith(errno, reason);
  if (S_ISDIR(info.st_mode)) return failedWith(EISDIR, reason);
  if (!S_ISREG(info.st_mode)) {  // a device, a FIFO or a socket: the system has no word for it
    *reason = "not a plain file";
    return ReadOnlyFileOutcome::Failed;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n == 0) return ReadOnlyFileOutcome::Read;
    if (n < 0) {
      if (errno == EINTR) continue;
      return failedWith(errno, reason);
    }
    content->append(buffer, static_cast<std::size_t>(n));
  }
}
