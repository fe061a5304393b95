#include "tools/http/event_stream.h"

std::string eventStreamEvent(const std::string& name, const std::string& data) {
  std::string bytes = "event: " + name + "\n";
  std::size_t start = 0;
  // A line break in the data (LF, CR or CR LF) starts another data line.
  for (std::size_t i = 0; i <= data.size(); ++i) {
    if (i < data.size() && data[i] != '\n' && data[i] != '\r') continue;
    bytes += "data: " + data.substr(start, i - start) + "\n";
    if (i + 1 < data.size() && data[i] == '\r' && data[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return bytes + "\n";
}

std::string eventStreamComment(const std::string& text) { return ": " + text + "\n\n"; }
