// The SCPI core on arbitrary bytes, one message per line, over the default
// settings, its frames on the server's own line to the fake port. Checks what must hold whatever a client sends: every frame's word
// fits the accumulator and belongs to a channel that is on, a message with a
// byte outside printable ASCII sends nothing and answers nothing, answers end
// in LF, the error queue stays within its bound; and each line's number,
// where it is plain decimal, reads as the C library's strtod reads it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/frequency_range.h"
#include "link/tuning_word.h"
#include "tests/fakes/generator_on_fake_line.h"
#include "tools/dialects/served_dialects.h"
#include "tools/scpi/scpi_number.h"

namespace {

struct Watch {
  int frames = 0;
  bool badWord = false;
  const Generator* generator = nullptr;
};

// As each frame reaches the port: its word fits the accumulator, and its
// channel is on or being switched on.
void onFrame(void* context, int channel, int64_t word) {
  Watch* watch = static_cast<Watch*>(context);
  ++watch->frames;
  if (channel < 1 || channel > 2 || word < 0 || word > static_cast<int64_t>(largestTuningWord(32)) ||
      !generatorChannelSends(watch->generator->channels[channel - 1]))
    watch->badWord = true;
}

[[noreturn]] void fail(const char* what, std::string_view message) {
  std::fprintf(stderr, "scpi: %s, for %zu bytes:", what, message.size());
  for (unsigned char c : message.substr(0, 200)) std::fprintf(stderr, " %02X", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

bool printable(std::string_view text) {
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!((u >= 0x20 && u < 0x7F) || c == '\t')) return false;
  }
  return true;
}

// Plain decimal text (digits, sign, point, exponent) read by strtod, which
// takes more forms than SCPI (so only a text both read is compared).
void checkNumber(std::string_view text) {
  if (text.empty() || text.size() > 4000) return;
  for (char c : text) {
    if (std::string_view("0123456789+-.eE").find(c) == std::string_view::npos) return;
  }
  const std::string copy(text);
  char* end = nullptr;
  const double expected = std::strtod(copy.c_str(), &end);
  const ScpiNumber got = parseScpiNumber(text, ScpiUnits::None);
  if (end != copy.c_str() + copy.size()) {
    if (got.kind == ScpiNumberKind::Value) fail("a number strtod refuses was read", text);
    return;
  }
  // strtod reads "1e" as 1, and "1e+" likewise; SCPI wants the exponent's digits.
  if (got.kind != ScpiNumberKind::Value) {
    if (text.back() != 'e' && text.back() != 'E' && text.back() != '+' && text.back() != '-')
      fail("a number strtod reads was refused", text);
    return;
  }
  if (!(got.value == expected)) fail("the value differs from strtod's", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GeneratorOnFakeLine line;  // the set-up, made again for each input
  line.reset();
  line.generator.resetShape[1] = 2;
  resetGenerator(&line.generator);
  Watch watch;
  watch.generator = &line.generator;
  line.onFrame = onFrame;
  line.onFrameContext = &watch;
  const Generator& instrument = line.generator;
  ScpiClient client;
  resetScpiClient(&client);

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view message = input.substr(start, end - start);
    start = end + 1;

    const int framesBefore = watch.frames;
    const std::string reply = line.run(&client, message);
    if (watch.badWord) fail("a frame with a bad word or for a channel that is off", message);
    if (!printable(message) && (watch.frames != framesBefore || !reply.empty()))
      fail("a message with a byte outside printable ASCII did something", message);
    if (!reply.empty() && (reply.back() != '\n' || reply.find('\n') != reply.size() - 1))
      fail("an answer is not one line ended by LF", message);
    if (client.errorCount < 0 || client.errorCount > kScpiErrorQueueSize) fail("the error queue left its bound", message);
    for (const GeneratorChannel& channel : instrument.channels) {
      if (!(channel.freq >= 0.0 && channel.freq <= highestFrequency(32, instrument.freqStep)))
        fail("a stored frequency is out of range", message);
    }
    checkNumber(message);
  }
  return 0;
}
