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

#include "report_text.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  std::string line = "{\"args\":[";
  for (int i = 2; i < argc; ++i) line += (i > 2 ? "," : "") + jsonString(argv[i]);
  line += "],\"env\":{";
  bool first = true;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text(entry);
    const std::size_t equals = text.find(L'=', 1);
    if (text.compare(0, 9, L"WAVEDESK_") != 0 || equals == std::wstring::npos) continue;
    line += (first ? "" : ",") + jsonString(text.substr(0, equals)) + ":" + jsonString(text.substr(equals + 1));
    first = false;
  }
  FreeEnvironmentStringsW(block);
  line += "}}\n";
  FILE* report = _wfopen(argv[1], L"ab");
  if (report == nullptr) return 1;
  std::fwrite(line.data(), 1, line.size(), report);
  return std::fclose(report) == 0 ? 0 : 1;
}
