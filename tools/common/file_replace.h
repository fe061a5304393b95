#pragma once
// Seam of the output files: a written file put on the disk, and a finished
// file taking another's name, replacing it in one step. posix/ and win32/
// define it.
#include <string>

// Waits until the closed file at `path` is on the disk (fsync,
// FlushFileBuffers, over a handle of its own), so that a rename after it
// never names a file the disk does not hold yet. False with the system's
// reason.
bool flushFileToDisk(const std::string& path, std::string* reason);

// False with the system's reason.
bool replaceFile(const std::string& from, const std::string& to, std::string* reason);
