/*
 * Decodes and encodes big-endian words and padded opaques. A failure sticks: later reads give 0 or
 * an empty view, so a caller can read several fields and check ok() once. Views from opaque point
 * into the reader's data and last no longer than it.
 */
#include "tools/rpc/xdr.h"

uint32_t XdrReader::u32() {
  if (!ok_ || data_.size() - at_ < 4) {
    ok_ = false;
    return 0;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data_.data() + at_);
  at_ += 4;
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::string_view XdrReader::opaque(uint32_t most) {
  const uint32_t length = u32();
  // Rounds up to a whole word: a length of 5 takes 8 bytes.
  const std::size_t padded = (static_cast<std::size_t>(length) + 3) & ~static_cast<std::size_t>(3);
  if (!ok_ || length > most || padded > data_.size() - at_) {
    ok_ = false;
    return {};
  }
  const std::string_view bytes = data_.substr(at_, length);
  at_ += padded;
  return bytes;
}

void putXdrU32(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value >> 24));
  out->push_back(static_cast<char>(value >> 16));
  out->push_back(static_cast<char>(value >> 8));
  out->push_back(static_cast<char>(value));
}

void putXdrOpaque(std::string* out, std::string_view bytes) {
  putXdrU32(out, static_cast<uint32_t>(bytes.size()));
  out->append(bytes.data(), bytes.size());
  // The outer % 4 makes the padding 0 instead of 4 for whole words.
  out->append((4 - bytes.size() % 4) % 4, '\0');
}
