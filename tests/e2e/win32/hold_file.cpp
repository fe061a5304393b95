// wavedesk-holdfile: plays "another program has this file open".
//
//   hold_file PATH ACCESS SHARE READY_FILE RELEASE_FILE [SECONDS]
//
// Opens the existing file PATH with ACCESS (r, w or rw) and share mode SHARE
// (none, r, w or rw), then writes "ready" into READY_FILE (or "error N" with
// the Win32 error code, and exits with 1). It keeps the file open until
// RELEASE_FILE exists, or SECONDS (default 300) have passed, so that it never
// outlives a test run by long.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

bool parseAccess(const std::wstring& text, DWORD* access) {
  if (text == L"r") *access = GENERIC_READ;
  else if (text == L"w") *access = GENERIC_WRITE;
  else if (text == L"rw") *access = GENERIC_READ | GENERIC_WRITE;
  else return false;
  return true;
}

bool parseShare(const std::wstring& text, DWORD* share) {
  if (text == L"none") *share = 0;
  else if (text == L"r") *share = FILE_SHARE_READ;
  else if (text == L"w") *share = FILE_SHARE_WRITE;
  else if (text == L"rw") *share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  else return false;
  return true;
}

// Writes the report next to its final name first and then renames it, so the
// caller never reads a half-written report.
void report(const std::wstring& path, const std::string& text) {
  std::wstring temp = path + L".tmp";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  DWORD access = 0, share = 0;
  if (argc < 6 || !parseAccess(argv[2], &access) || !parseShare(argv[3], &share)) {
    std::fputs("usage: hold_file PATH r|w|rw none|r|w|rw READY_FILE RELEASE_FILE [SECONDS]\n", stderr);
    return 2;
  }
  const wchar_t* release = argv[5];
  double seconds = argc > 6 ? _wtof(argv[6]) : 300.0;

  HANDLE file = CreateFileW(argv[1], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    report(argv[4], "error " + std::to_string(GetLastError()) + "\n");
    return 1;
  }
  report(argv[4], "ready\n");

  DWORD deadline = GetTickCount() + static_cast<DWORD>(seconds * 1000.0);
  while (GetFileAttributesW(release) == INVALID_FILE_ATTRIBUTES &&
         static_cast<LONG>(GetTickCount() - deadline) < 0)
    Sleep(20);
  CloseHandle(file);
  return 0;
}
