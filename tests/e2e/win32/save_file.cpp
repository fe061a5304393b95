// wavedesk-savefile: plays an editor saving a file, in one of the two ways
// editors save.
//
//   save_file PATH in-place|replace CONTENT_FILE
//
// in-place: opens the existing PATH for writing (as Notepad does), writes the
//           bytes of CONTENT_FILE over it from the first byte and cuts it there;
// replace:  writes the bytes into PATH.new, then moves that over PATH
//           (MoveFileEx, replacing the old file), as editors that save safely do.
// Prints "saved", or "error N" with the Win32 error code of the step that
// failed (and exits with 1).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int failed(const char* step) {
  std::printf("error %lu (%s)\n", GetLastError(), step);
  return 1;
}

bool readWhole(const wchar_t* path, std::string* bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes->append(buffer, got);
  CloseHandle(file);
  return true;
}

// Writes the bytes over an open file from its first byte and cuts it there.
bool writeOver(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && SetEndOfFile(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring how = argc == 4 ? argv[2] : L"";
  if (how != L"in-place" && how != L"replace") {
    std::fputs("usage: save_file PATH in-place|replace CONTENT_FILE\n", stderr);
    return 2;
  }
  std::string bytes;
  if (!readWhole(argv[3], &bytes)) return failed("reading the content");

  if (how == L"in-place") {
    HANDLE file = CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed("opening the file for writing");
    const bool written = writeOver(file, bytes);
    CloseHandle(file);
    if (!written) return failed("writing");
  } else {
    const std::wstring fresh = std::wstring(argv[1]) + L".new";
    HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed("creating the new file");
    const bool written = writeOver(file, bytes);
    CloseHandle(file);
    if (!written) return failed("writing the new file");
    if (!MoveFileExW(fresh.c_str(), argv[1], MOVEFILE_REPLACE_EXISTING)) {
      const int code = failed("moving the new file over the old");
      DeleteFileW(fresh.c_str());
      return code;
    }
  }
  std::puts("saved");
  return 0;
}
