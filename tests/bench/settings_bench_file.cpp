/*
 * Makes settings texts of a chosen size from numbered filler lines, with the entries for the nine
 * kBenchKeys last, and moves whole files between disk and memory in binary mode, so CR LF ends
 * stay as they are.
 */
#include "tests/bench/settings_bench_file.h"

#include <fstream>

const char* const kBenchKeys[9] = {"Port",  "BaudRate", "GenFreq", "CurFreq1", "CurFreq2",
                                   "Cycle", "Form1",    "Form2",   "AccumLen"};

std::string makeBenchSettingsFile(std::size_t bytes, bool shortLines) {
  const std::string tail =
      "Port = COM1\r\nBaudRate = 9600\r\nGenFreq = 20000000\r\nCurFreq1 = 1000\r\nCurFreq2 = 2000\r\n"
      "Cycle = 10\r\nForm1 = 1\r\nForm2 = 1\r\nAccumLen = 32\r\n";
  std::string out;
  out.reserve(bytes + 128);
  // Stops once filler and tail together reach the wanted size, so the result overshoots by less
  // than one line; a size below the tail's gives the tail alone.
  for (unsigned long n = 0; out.size() + tail.size() < bytes; ++n) {
    const std::string number = std::to_string(n);
    if (shortLines) {
      // n = 4 gives ";c4", n = 101 gives "k101=4".
      out += (n % 4 == 0) ? ";c" + number + "\r\n" : "k" + number + "=" + std::to_string(n % 97) + "\r\n";
    } else if (n % 5 == 0) {
      out += "; calibration note " + number + ": measured against the reference clock\r\n";
    } else if (n % 17 == 0) {
      out += "\r\n";
    } else {
      out += "Preset" + number + " = " + std::to_string(n * 7919 % 100000000) + " Hz, sine, level 0.5\r\n";
    }
  }
  return out + tail;
}

bool readWholeFile(const std::string& path, SettingsArray<char>* content) {
  // Opened at the end, so tellg gives the size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0 || !content->resize(static_cast<std::size_t>(size))) return false;
  in.seekg(0);
  return static_cast<bool>(in.read(content->data(), size));
}

bool writeWholeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(out);
}
