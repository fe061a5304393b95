// wavedesk-record: a command for --exec that records what it was given.
//
//   record_run REPORT [ARG...]
//
// Appends one line to REPORT, in UTF-8: a JSON object with "args" (its
// arguments after REPORT, as the C runtime's wide parsing gives them) and
// "env" (every environment variable whose name begins with WAVEDESK_, by
// name). Exit code 0 when the line was written, else 1.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
  return out;
}

std::string json(const std::wstring& text) {
  std::string out = "\"";
  for (char c : utf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  std::string line = "{\"args\":[";
  for (int i = 2; i < argc; ++i) line += (i > 2 ? "," : "") + json(argv[i]);
  line += "],\"env\":{";
  bool first = true;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text(entry);
    const std::size_t equals = text.find(L'=', 1);
    if (text.compare(0, 9, L"WAVEDESK_") != 0 || equals == std::wstring::npos) continue;
    line += (first ? "" : ",") + json(text.substr(0, equals)) + ":" + json(text.substr(equals + 1));
    first = false;
  }
  FreeEnvironmentStringsW(block);
  line += "}}\n";
  FILE* report = _wfopen(argv[1], L"ab");
  if (report == nullptr) return 1;
  std::fwrite(line.data(), 1, line.size(), report);
  return std::fclose(report) == 0 ? 0 : 1;
}
