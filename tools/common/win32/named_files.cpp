/*
 * Opens, removes and classifies files named in UTF-8, handing the names, widened by wideText, to
 * the C runtime's wide-character calls.
 */
#include <sys/stat.h>

#include "tools/common/named_files.h"
#include "tools/common/win32/wide_text.h"

std::FILE* openNamedFile(const std::string& path, const char* mode) {
  return _wfopen(wideText(path).c_str(), wideText(mode).c_str());
}

bool removeNamedFile(const std::string& path) { return _wremove(wideText(path).c_str()) == 0; }

NamedFileKind namedFileKind(const std::string& path) {
  struct _stat info;
  // Missing stands for any failure of the query, not only for an absent name.
  if (_wstat(wideText(path).c_str(), &info) != 0) return NamedFileKind::Missing;
  if ((info.st_mode & _S_IFMT) == _S_IFDIR) return NamedFileKind::Folder;
  return (info.st_mode & _S_IFMT) == _S_IFREG ? NamedFileKind::PlainFile : NamedFileKind::Other;
}
