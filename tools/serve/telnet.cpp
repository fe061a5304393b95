// SCPI over telnet (RFC 854, 855), for a person at a terminal: a greeting
// that names the instrument and a prompt; after each line its answers, then
// the errors it queued, as text, then the prompt again. Every option the
// client offers or asks for is refused (DONT, WONT), a refusal is never
// answered, and no telnet command or subnegotiation reaches the engine; the
// client stays a plain network virtual terminal, echoing and editing its
// own lines. CR LF, CR NUL, a lone CR and LF end a line; IAC IAC is a data
// byte 255. Lines run as the raw socket's do (scpi_stream.h), with its
// bounds; lines typed while one is held for the generator's line wait
// behind it.
#include <new>
#include <string>

#include "tools/scpi/scpi_status.h"
#include "tools/serve/scpi_stream.h"
#include "tools/serve/transport.h"

namespace {

constexpr char kPrompt[] = "wavedesk> ";

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;

enum class Parse { Data, Command, Option, Sub, SubCommand };

struct TelnetSession {
  ScpiStream stream;
  Parse parse;
  unsigned char verb;  // WILL, WONT, DO or DONT, before its option
  bool afterCr;        // a CR ended the last line: an LF or NUL right after it belongs to it
  std::string lines;   // the client's lines, telnet taken out, not yet given to the stream
};

TelnetSession* sessionOf(void* session) { return static_cast<TelnetSession*>(session); }
const TelnetSession* sessionOf(const void* session) { return static_cast<const TelnetSession*>(session); }

// What the engine wrote from `from` on, in the terminal's form: CR LF line
// ends, a data byte 255 doubled.
void asTerminalText(std::string* output, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < output->size(); ++i) {
    const char c = (*output)[i];
    if (c == '\n') text += '\r';
    text += c;
    if (static_cast<unsigned char>(c) == kIac) text += c;
  }
  output->replace(from, std::string::npos, text);
}

// The line ran to its end: the errors it queued, then the prompt.
void endLine(TelnetSession* t, ConnectionIo* io) {
  ScpiClient* client = &t->stream.scpi;
  while (client->errorCount > 0) {
    std::string detail;
    const ScpiError error = takeScpiError(client, &detail);
    *io->output += formatScpiError(error, detail) + "\r\n";
  }
  *io->output += kPrompt;
}

// Gives the stream the lines waiting, one at a time, until one is held.
void runLines(TelnetSession* t, const ServeContext& context, ConnectionIo* io) {
  while (!t->stream.holding && !t->lines.empty() && io->close == nullptr) {
    const std::size_t lf = t->lines.find('\n');
    const std::size_t take = lf == std::string::npos ? t->lines.size() : lf + 1;
    const std::size_t from = io->output->size();
    takeServedBytes(context, &t->stream, std::string_view(t->lines).substr(0, take), io);
    asTerminalText(io->output, from);
    t->lines.erase(0, take);
    if (lf != std::string::npos && !t->stream.holding) endLine(t, io);
  }
}

// Takes the telnet protocol out of the bytes: commands and subnegotiations
// dropped, options refused, line ends made LF.
void takeTelnet(TelnetSession* t, std::string_view bytes, ConnectionIo* io) {
  for (const char byte : bytes) {
    const unsigned char c = static_cast<unsigned char>(byte);
    switch (t->parse) {
      case Parse::Data:
        if (c == kIac) {
          t->parse = Parse::Command;
          break;
        }
        if (t->afterCr && (c == '\n' || c == '\0')) {
          t->afterCr = false;
          break;
        }
        t->afterCr = c == '\r';
        if (c == '\r' || c == '\n') {
          t->lines += '\n';
          io->pieceEnded = true;
        } else if (c != '\0') {  // NUL is the terminal's no-operation
          t->lines += byte;
        }
        break;
      case Parse::Command:
        t->afterCr = false;
        if (c == kIac) {
          t->lines += byte;  // a data byte 255
          t->parse = Parse::Data;
        } else if (c >= kWill && c <= kDont) {
          t->verb = c;
          t->parse = Parse::Option;
        } else {
          t->parse = c == kSb ? Parse::Sub : Parse::Data;  // NOP, AYT, IP, ...: nothing to do
        }
        break;
      case Parse::Option:
        // An offer (WILL) or a request (DO) is refused; a refusal (WONT,
        // DONT) only agrees with what this side is already in. A peer that
        // asks on while its answers wait unread past the bound gets none.
        if ((t->verb == kWill || t->verb == kDo) && io->unread() <= kMostUnreadBytes) {
          *io->output += static_cast<char>(kIac);
          *io->output += static_cast<char>(t->verb == kWill ? kDont : kWont);
          *io->output += byte;
        }
        t->parse = Parse::Data;
        break;
      case Parse::Sub:
        if (c == kIac) t->parse = Parse::SubCommand;
        break;
      case Parse::SubCommand:
        t->parse = c == kSe ? Parse::Data : Parse::Sub;  // IAC IAC is data inside it too, dropped with it
        break;
    }
  }
}

void* openTelnet(void*, const ServeContext& context, ConnectionIo* io) {
  TelnetSession* t = new TelnetSession{};
  startScpiStream(&t->stream);
  const ScpiDevice& device = context.engine.device;
  *io->output += device.identity(device.context) + " (SCPI over telnet: a command a line)\r\n";
  *io->output += kPrompt;
  io->announce = true;
  return t;
}

void receive(void*, void* session, const ServeContext& context, std::string_view bytes, ConnectionIo* io) {
  TelnetSession* t = sessionOf(session);
  takeTelnet(t, bytes, io);
  runLines(t, context, io);
  // Held for its answers, it goes on typing and reads nothing.
  if (t->lines.size() > kMostMessageBytes && !heldForLine(t->stream.wait)) io->close = "it does not read its answers";
}

void goOn(void*, void* session, const ServeContext& context, FailedFrames failed, ConnectionIo* io) {
  TelnetSession* t = sessionOf(session);
  if (!t->stream.holding) return;
  const std::size_t from = io->output->size();
  goOnServed(context, &t->stream, failed, io);
  asTerminalText(io->output, from);
  if (t->stream.holding) return;
  endLine(t, io);
  runLines(t, context, io);
}

bool wantsBytes(const void* session) { return sessionOf(session)->lines.size() <= kMostMessageBytes; }

bool pieceUnfinished(const void* session) {
  const TelnetSession* t = sessionOf(session);
  const bool partLine = !t->lines.empty() && t->lines.back() != '\n';
  return t->parse != Parse::Data || partLine || scpiStreamPieceUnfinished(t->stream);
}

bool closeTelnet(void*, void* session, const char*, ConnectionIo*) {
  delete sessionOf(session);
  return false;  // announced when it came
}

constexpr Transport telnet() {
  Transport t{};
  t.logName = "telnet client ";
  t.open = openTelnet;
  t.receive = receive;
  t.goOn = goOn;
  t.wantsBytes = wantsBytes;
  t.pieceUnfinished = pieceUnfinished;
  t.close = closeTelnet;
  return t;
}

}  // namespace

extern const Transport kServeTelnet = telnet();
