#pragma once
// XDR (RFC 4506), the encoding of ONC RPC's calls and replies: big-endian
// 32-bit words and opaques padded to a word. For servers and clients alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reads XDR and never trusts a length: every read past the end fails the
// reader, and an opaque longer than its bound or than what is left fails it.
class XdrReader {
 public:
  explicit XdrReader(std::string_view data) : data_(data) {}
  bool ok() const { return ok_; }
  uint32_t u32();
  int32_t i32() { return static_cast<int32_t>(u32()); }
  std::string_view opaque(uint32_t most);

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

void putXdrU32(std::string* out, uint32_t value);
void putXdrOpaque(std::string* out, std::string_view bytes);
