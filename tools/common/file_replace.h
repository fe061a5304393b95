#pragma once
// Seam of the output files: a written file put on the disk, and a finished
// file taking another's name, replacing it in one step. posix/ and win32/
// define it.
#include <cstdio>
#include <string>

// Waits until what the file's buffers held is on the disk (fsync,
// FlushFileBuffers), so that a rename after it never names a file the disk
// does not hold yet. False where the system says it failed.
bool flushFileToDisk(std::FILE* file);

// False with the system's reason.
bool replaceFile(const std::string& from, const std::string& to, std::string* reason);
