// The serial port over the Win32 communications interface. The driver's DCB
// is read whole and written back whole; only the fields the link names change.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <string>

#include "link/serial_port.h"
#include "link/win32/system_message.h"

static_assert(sizeof(DCB) <= sizeof(LineSettings::driverBlock), "DCB must fit the driver block");
static_assert(kNoParity == NOPARITY && kOneStopBit == ONESTOPBIT && kRtsControlDisable == RTS_CONTROL_DISABLE,
              "line setting codes must match the Win32 ones");

namespace {
HANDLE toHandle(PortHandle port) { return reinterpret_cast<HANDLE>(port); }

// The last failure, as GetLastError gave it right after the failing call
// (kept until the next failure; the sender reads it at once).
DWORD failureCode = 0;
const char* failureNote = "";

bool fail(const char* note = "") {
  failureCode = GetLastError();
  failureNote = note;
  return false;
}

}  // namespace

// FormatMessageA would give the ANSI code page's bytes (1251 on a Russian
// system with no English messages), which the tools' UTF-8 output turns into
// U+FFFD; the wide call and CP_UTF8 give the text itself.
std::string systemMessageIn(unsigned long code, unsigned short language) {
  wchar_t* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = FormatMessageW(flags, nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (text == nullptr) length = 0;
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) --length;
  std::string message;
  if (length > 0) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    message.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
    if (bytes > 0)
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &message[0], bytes, nullptr, nullptr);
  }
  LocalFree(text);
  return message;
}

namespace {
// The system's message for `code`, in English where the system has it (the
// same words as the docs and an SCPI client's error queue), else in the
// user's language.
std::string systemMessage(DWORD code) {
  std::string message = systemMessageIn(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (message.empty()) message = systemMessageIn(code, 0);
  if (message.empty()) message = "system error";
  return message + " (error " + std::to_string(code) + ")";
}
}  // namespace

// The link names the port \\.\NAME: the device namespace, where COM10 and up
// are found (a bare "COM10" would be a file of that name), and a path within
// the MAX_PATH that the A functions take, since NAME has at most 255
// characters.
PortHandle portOpen(const char* devicePath) {
  HANDLE handle = CreateFileA(devicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    fail(code == ERROR_ACCESS_DENIED ? ": another program may hold the port"
         : code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ": no such port"
                                                                        : "");
    return kNoPort;
  }
  // The port name comes from a text file: refuse anything that is not a
  // character device (a file or folder named there is never touched further).
  if (GetFileType(handle) != FILE_TYPE_CHAR) {
    SetLastError(ERROR_INVALID_FUNCTION);
    fail(": not a serial port");
    CloseHandle(handle);
    return kNoPort;
  }
  return reinterpret_cast<PortHandle>(handle);
}

bool portSetupQueues(PortHandle port, uint32_t inputBytes, uint32_t outputBytes) {
  return SetupComm(toHandle(port), inputBytes, outputBytes) != 0 || fail();
}

bool portRestoreLineSettings(PortHandle port, const LineSettings& found) {
  DCB dcb;
  std::memcpy(&dcb, found.driverBlock, sizeof dcb);
  return SetCommState(toHandle(port), &dcb) != 0 || fail();
}

std::string portFailureText() { return systemMessage(failureCode) + failureNote; }

std::string portDeviceName(const char* devicePath) { return devicePath; }

bool portGetLineSettings(PortHandle port, LineSettings* settings) {
  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(toHandle(port), &dcb)) return fail(": not a serial port");
  std::memcpy(settings->driverBlock, &dcb, sizeof dcb);
  settings->BaudRate = dcb.BaudRate;
  settings->ByteSize = dcb.ByteSize;
  settings->Parity = dcb.Parity;
  settings->StopBits = dcb.StopBits;
  settings->fParity = dcb.fParity != 0;
  settings->fOutxCtsFlow = dcb.fOutxCtsFlow != 0;
  settings->fRtsControl = static_cast<uint8_t>(dcb.fRtsControl);
  return true;
}

bool portSetLineSettings(PortHandle port, const LineSettings& settings) {
  DCB dcb;
  std::memcpy(&dcb, settings.driverBlock, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = settings.BaudRate;
  dcb.ByteSize = settings.ByteSize;
  dcb.Parity = settings.Parity;
  dcb.StopBits = settings.StopBits;
  dcb.fParity = settings.fParity ? 1 : 0;
  dcb.fOutxCtsFlow = settings.fOutxCtsFlow ? 1 : 0;
  dcb.fRtsControl = settings.fRtsControl;
  return SetCommState(toHandle(port), &dcb) != 0 || fail(": the driver does not take these line settings");
}

// The time-outs the link set, put back after a write that does not wait.
static COMMTIMEOUTS linkTimeouts = {};

bool portSetTimeouts(PortHandle port, const PortTimeouts& t) {
  COMMTIMEOUTS& timeouts = linkTimeouts;
  timeouts.ReadIntervalTimeout = t.ReadIntervalTimeout;
  timeouts.ReadTotalTimeoutMultiplier = t.ReadTotalTimeoutMultiplier;
  timeouts.ReadTotalTimeoutConstant = t.ReadTotalTimeoutConstant;
  timeouts.WriteTotalTimeoutMultiplier = t.WriteTotalTimeoutMultiplier;
  timeouts.WriteTotalTimeoutConstant = t.WriteTotalTimeoutConstant;
  return SetCommTimeouts(toHandle(port), &timeouts) != 0;
}

bool portClearDtr(PortHandle port) { return EscapeCommFunction(toHandle(port), CLRDTR) != 0; }

bool portWriteByte(PortHandle port, uint8_t byte) {
  DWORD written = 0;
  if (!WriteFile(toHandle(port), &byte, 1, &written, nullptr)) return fail();
  if (written != 1) {
    SetLastError(ERROR_TIMEOUT);
    return fail(": the byte was not taken in time");
  }
  return true;
}

// The port's writes are synchronous, so a write that does not wait is one
// with a write time-out of 1 ms (a tick of the system's timer, in practice),
// the link's own time-outs put back after it.
PortWriteNow portWriteByteNow(PortHandle port, uint8_t byte) {
  COMMTIMEOUTS brief = linkTimeouts;
  brief.WriteTotalTimeoutMultiplier = 0;
  brief.WriteTotalTimeoutConstant = 1;
  if (!SetCommTimeouts(toHandle(port), &brief)) {
    fail();
    return PortWriteNow::Failed;
  }
  DWORD written = 0;
  const BOOL wrote = WriteFile(toHandle(port), &byte, 1, &written, nullptr);
  if (!wrote) fail();
  SetCommTimeouts(toHandle(port), &linkTimeouts);
  if (!wrote) return PortWriteNow::Failed;
  return written == 1 ? PortWriteNow::Taken : PortWriteNow::NoRoom;
}

int32_t portOutputQueueCount(PortHandle port) {
  DWORD errors = 0;
  COMSTAT status;
  std::memset(&status, 0, sizeof status);
  if (!ClearCommError(toHandle(port), &errors, &status)) return -1;
  return static_cast<int32_t>(status.cbOutQue);
}

// The writes are synchronous: no write is under way to be aborted as well.
bool portPurgeOutput(PortHandle port) { return PurgeComm(toHandle(port), PURGE_TXCLEAR) != 0; }

void portClose(PortHandle port) { CloseHandle(toHandle(port)); }

// GetTickCount, not GetTickCount64, which Windows XP lacks.
uint32_t monotonicMillis() { return GetTickCount(); }
