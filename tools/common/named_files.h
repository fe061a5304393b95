#pragma once
// Seam of the files a user names (a list, a scope's family, the response's
// output): their paths are UTF-8 text. posix/ hands them to the C library as
// they stand; win32/ opens them with the wide (UTF-16) functions, so that a
// path with letters outside the 8-bit code page (a Cyrillic folder under
// Windows-1252) is found. The C library's errno tells what went wrong on
// both.
#include <cstdio>
#include <string>

// std::fopen of `path`.
std::FILE* openNamedFile(const std::string& path, const char* mode);

// std::remove of `path`; false when it is not removed.
bool removeNamedFile(const std::string& path);

enum class NamedFileKind {
  Missing,    // nothing could be found at the path: errno says why
  Folder,
  PlainFile,
  Other,      // a device or a pipe
};

// What is at `path`, looked at without opening it (opening a pipe that has no
// writer would wait).
NamedFileKind namedFileKind(const std::string& path);
