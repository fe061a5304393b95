/*
 * Finds the process holding a flock on an open file: fstat gives the device and inode, the
 * matching entry of /proc/locks the pid, and /proc/PID/comm the name.
 */
#include "link/posix/port_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

namespace {

std::string firstLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

long flockHolderIn(const std::string& locks, unsigned major, unsigned minor, unsigned long inode) {
  // "1: FLOCK  ADVISORY  WRITE 4242 00:1a:3 0 EOF", the device in hexadecimal.
  std::istringstream lines(locks);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access, where;
    long pid = 0;
    // A waiter's line has "->" as its second field, so the kind test drops it.
    if (!(fields >> number >> kind >> advisory >> access >> pid >> where) || kind != "FLOCK") continue;
    unsigned entryMajor = 0, entryMinor = 0;
    unsigned long entryInode = 0;
    char colon1 = 0, colon2 = 0;
    std::istringstream at(where);
    // 00:1a:3 gives major 0, minor 26, inode 3; std::dec switches back because the inode is
    // decimal.
    at >> std::hex >> entryMajor >> colon1 >> entryMinor >> colon2 >> std::dec >> entryInode;
    if (at && colon1 == ':' && colon2 == ':' && entryMajor == major && entryMinor == minor && entryInode == inode)
      return pid;
  }
  return 0;
}

std::string portHolderOf(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return std::string();
  std::ifstream in("/proc/locks");
  std::stringstream locks;
  locks << in.rdbuf();
  const long pid = flockHolderIn(locks.str(), major(info.st_dev), minor(info.st_dev), info.st_ino);
  if (pid <= 0) return std::string();
  const std::string name = firstLineOf("/proc/" + std::to_string(pid) + "/comm");
  // The holder can end after the table was read; its comm file then fails to open and name stays
  // empty.
  return "process " + std::to_string(pid) + ", " + (name.empty() ? "gone" : name);
}
