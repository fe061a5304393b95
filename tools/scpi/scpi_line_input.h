#pragma once
// Cuts a client's byte stream into program messages: LF ends one (a CR just
// before it is dropped), and on VXI-11 so does a write marked END. A message
// longer than kMostMessageBytes is dropped whole, up to its LF, and reported
// once as an overrun; the bytes held stay within that bound. The bound is the
// message's: the LF that ends it and a CR just before that LF do not count.
#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t kMostMessageBytes = 64 * 1024;

struct ScpiLineInput {
  std::string pending;  // the message so far
  bool dropping;        // inside a message too long to keep
};

// Calls emit(message) for each message ended in `bytes`, and
// emitOverrun() where one ran past the bound.
template <typename Emit, typename EmitOverrun>
void feedScpiLines(ScpiLineInput* input, std::string_view bytes, bool endOfMessage, Emit emit,
                   EmitOverrun emitOverrun) {
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view part = bytes.substr(0, lf);
    if (!input->dropping) {
      // A CR at the end of what is held may be the first half of a CR LF.
      const bool endsInCr =
          part.empty() ? !input->pending.empty() && input->pending.back() == '\r' : part.back() == '\r';
      if (input->pending.size() + part.size() - (endsInCr ? 1 : 0) > kMostMessageBytes) {
        input->pending.clear();
        input->pending.shrink_to_fit();
        input->dropping = true;
        emitOverrun();
      } else {
        input->pending.append(part.data(), part.size());
      }
    }
    if (lf == std::string_view::npos) break;
    bytes.remove_prefix(lf + 1);
    if (input->dropping) {
      input->dropping = false;
      continue;
    }
    std::string message;
    message.swap(input->pending);
    if (!message.empty() && message.back() == '\r') message.pop_back();
    emit(std::string_view(message));
  }
  if (endOfMessage) {
    if (!input->dropping && !input->pending.empty()) {
      std::string message;
      message.swap(input->pending);
      if (message.back() == '\r') message.pop_back();
      emit(std::string_view(message));
    }
    input->pending.clear();
    input->dropping = false;
  }
}
