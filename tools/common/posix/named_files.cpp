/*
 * Passes UTF-8 paths unchanged to the C library and sorts what stat finds.
 */
#include <sys/stat.h>

#include "tools/common/named_files.h"

std::FILE* openNamedFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool removeNamedFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

NamedFileKind namedFileKind(const std::string& path) {
  struct stat info;
  // stat follows symbolic links: one to a folder counts as Folder, a dangling one as Missing.
  if (::stat(path.c_str(), &info) != 0) return NamedFileKind::Missing;
  if (S_ISDIR(info.st_mode)) return NamedFileKind::Folder;
  return S_ISREG(info.st_mode) ? NamedFileKind::PlainFile : NamedFileKind::Other;
}
