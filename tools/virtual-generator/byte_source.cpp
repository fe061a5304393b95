/*
 * Opens one of three kinds of byte source behind the same struct and undoes it again. Each opener
 * resets the struct first and fills it in only after every step has succeeded; on failure it
 * closes what it opened and leaves a message in error. A pty gets its symlink last, so the name
 * appears only once the pair is ready to use. closeByteSource works from the fields alone, so a
 * field left at its default means there is nothing to undo.
 */
#include "tools/virtual-generator/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/virtual-generator/line_settings.h"

namespace {

// Reads errno, so it must run before any close or unlink that could overwrite it.
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// readlink adds no terminating null, so the text takes its length from the result; a failure gives
// an empty string.
std::string readLink(const std::string& path) {
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

// Makes `link` point at `target`, replacing an old symlink in one step so that
// the panel never finds the name missing.
bool placeLink(const std::string& target, const std::string& link, std::string* error) {
  struct stat info;
  if (::lstat(link.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
    *error = link + " exists and is not a symlink; not replacing it";
    return false;
  }
  // The temporary name is in the link's own directory, so the rename stays on one file system and
  // replaces the link atomically. The process id keeps running instances apart, and a leftover of
  // the same name is removed because symlink fails on an existing one.
  const std::string temporary = link + ".vgen-" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0) {
    *error = systemError("cannot create symlink " + link);
    return false;
  }
  if (::rename(temporary.c_str(), link.c_str()) != 0) {
    *error = systemError("cannot create symlink " + link);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool openPtySource(const std::string& link, ByteSource* source, std::string* error) {
  *source = ByteSource{};
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    *error = systemError("posix_openpt");
    return false;
  }
  const char* name = nullptr;
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || (name = ::ptsname(master)) == nullptr) {
    *error = systemError("cannot set up the pty");
    ::close(master);
    return false;
  }
  // ptsname returns a static buffer that a later call may overwrite, so the name is copied.
  const std::string panelPath = name;
  // A pty master reads EIO, and polls as hung up, whenever no descriptor of
  // the other side is open. Holding one ourselves keeps the master quiet and
  // keeps the line settings while the panel closes and reopens its side.
  const int keeper = ::open(panelPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (keeper < 0) {
    *error = systemError("cannot open " + panelPath);
    ::close(master);
    return false;
  }
  struct termios line;
  if (::tcgetattr(keeper, &line) == 0) {
    ::cfmakeraw(&line);  // no echo and no translation of the panel's bytes
    ::tcsetattr(keeper, TCSANOW, &line);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  if (!placeLink(panelPath, link, error)) {
    ::close(keeper);
    ::close(master);
    return false;
  }
  source->fd = master;
  // Both fields hold the same descriptor; closeByteSource closes it through keeperFd only.
  source->lineFd = keeper;
  source->keeperFd = keeper;
  source->live = true;
  source->link = link;
  source->panelPath = panelPath;
  return true;
}

bool openDeviceSource(const std::string& path, long baud, ByteSource* source, std::string* error,
                      std::string* warning) {
  *source = ByteSource{};
  warning->clear();
  // O_NONBLOCK also keeps the open itself from waiting for a carrier on a serial line.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = systemError("cannot open " + path);
    return false;
  }
  struct termios line;
  const bool isTerminal = ::tcgetattr(fd, &line) == 0;
  if (baud != 0) {
    speed_t code;
    if (!isTerminal || !speedCodeOf(baud, &code)) {
      *error = isTerminal ? "no such baud rate" : path + " is not a terminal; --baud does not apply";
      ::close(fd);
      return false;
    }
    ::cfmakeraw(&line);
    // CLOCAL ignores the modem control lines, so a cable without carrier detect still works; CREAD
    // turns the receiver on.
    line.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&line, code);
    ::cfsetospeed(&line, code);
    if (::tcsetattr(fd, TCSANOW, &line) != 0) {
      *error = systemError("cannot set the line settings of " + path);
      ::close(fd);
      return false;
    }
  } else if (isTerminal && ((line.c_lflag & ICANON) || (line.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON)))) {
    *warning = path + " is not in raw mode: bytes may be held back until a newline or changed on the way;"
                      " give --baud N to set it raw";
  }
  source->fd = fd;
  source->lineFd = isTerminal ? fd : -1;
  source->live = true;
  return true;
}

bool openReplaySource(const std::string& path, ByteSource* source, std::string* error) {
  *source = ByteSource{};
  // Standard input is duplicated so that closeByteSource closes the copy and leaves descriptor 0
  // open.
  const int fd = path == "-" ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = systemError("cannot open " + path);
    return false;
  }
  source->fd = fd;
  return true;
}

void closeByteSource(ByteSource& source) {
  // The link is compared before the descriptors close: while the pty is open its number cannot
  // pass to another pty, so a match means the link is still ours.
  if (!source.link.empty() && readLink(source.link) == source.panelPath) ::unlink(source.link.c_str());
  if (source.keeperFd >= 0) ::close(source.keeperFd);
  if (source.fd >= 0) ::close(source.fd);
  // With every field back at its default, a second call does nothing.
  source = ByteSource{};
}
