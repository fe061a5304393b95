// The read-only settings file over CreateFile and ReadFile, for the Windows
// build of the sender. The path is UTF-8 and opened with the wide function,
// so that a folder with letters outside the 8-bit code page is found.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "settings/read_only_file.h"
#include "settings/settings_encoding.h"

namespace {

// Closes the handle however the reading ends.
class FileHandleOwner {
 public:
  explicit FileHandleOwner(HANDLE handle) : handle_(handle) {}
  FileHandleOwner(const FileHandleOwner&) = delete;
  FileHandleOwner& operator=(const FileHandleOwner&) = delete;
  ~FileHandleOwner() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

std::wstring wide(const char* utf8) {
  const std::u16string units = utf8ToUtf16Units(utf8);
  return std::wstring(units.begin(), units.end());
}

// The system's message for `error`, in UTF-8, without the line end it comes
// with.
std::string systemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length != 0 && text != nullptr ? utf16UnitsToUtf8(std::u16string(text, text + length)) : "";
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  if (message.empty()) message = "system error " + std::to_string(error);
  return message;
}

ReadOnlyFileOutcome failedWith(DWORD error, std::string* reason) {
  *reason = systemMessage(error);
  const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  return missing ? ReadOnlyFileOutcome::Missing : ReadOnlyFileOutcome::Failed;
}

}  // namespace

ReadOnlyFileOutcome readFileReadOnly(const char* path, std::string* content, std::string* reason) {
  content->clear();
  // Read access only; sharing read and write lets a running panel keep (and
  // later write) its file. A folder cannot be opened without backup
  // semantics, so it fails here with the system's own reason.
  const FileHandleOwner file(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return failedWith(GetLastError(), reason);
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {  // a device or a pipe: the system has no word for it
    *reason = "not a plain file";
    return ReadOnlyFileOutcome::Failed;
  }
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return failedWith(GetLastError(), reason);
    if (got == 0) return ReadOnlyFileOutcome::Read;
    content->append(buffer, got);
  }
}
