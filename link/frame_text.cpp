#include "link/frame_text.h"

#include <cmath>
#include <cstdio>

std::string formatFrequency(double hz) {
  if (std::isnan(hz)) return "nan";  // printf would give "-nan" for some NaNs
  if (std::isinf(hz)) return hz > 0 ? "inf" : "-inf";
  if (hz == 0) hz = 0.0;  // word 0 times a negative step: the generator is at 0 Hz, not -0
  const int size = std::snprintf(nullptr, 0, "%.6f", hz);
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(&text[0], text.size(), "%.6f", hz);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

std::string formatBytes(const uint8_t* bytes, std::size_t count) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}
