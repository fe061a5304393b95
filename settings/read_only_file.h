#pragma once
// Platform seam: a whole file read without ever opening it for writing, for
// the tools that take the panel's settings while the panel may hold the file.
// settings/posix/ and settings/win32/ define it; the unit tests' fake file
// does too.
#include <string>

enum class ReadOnlyFileOutcome {
  Read,       // every byte is in `content`
  Missing,    // nothing at all is at the path (not: a folder, or no access)
  Failed,     // anything else kept the bytes from being read; `reason` says what
};

// Reads every byte of the plain file at `path` (UTF-8; on Windows opened by
// its wide name) from its first byte, opening it
// for reading only and letting other programs read and write it meanwhile
// (the panel holds its file open for writing); the file is closed again
// before this returns. For Missing and Failed, `reason` gets the system's own
// words for what went wrong ("No such file or directory", "Access is
// denied."); a folder or a device is no settings file either. Memory for the
// bytes that is not there throws std::bad_alloc from `content`'s growth.
ReadOnlyFileOutcome readFileReadOnly(const char* path, std::string* content, std::string* reason);
