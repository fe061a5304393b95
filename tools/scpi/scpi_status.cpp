/*
 * Keeps a client's error queue and works out its status byte. The queue is a ring over two
 * parallel arrays, errors and details, placed by errorFirst and errorCount: reporting writes
 * behind the newest entry, taking removes the oldest. Reporting also sets a bit in esr, which
 * stays set when the error is taken. The status byte is not stored but computed from the queue and
 * the registers at each call.
 */
#include "tools/scpi/scpi_status.h"

const char* scpiErrorText(ScpiError error) {
  // There is no default case, so a compiler can warn of an enumerator left out; the return after
  // the switch serves values outside the enum.
  switch (error) {
    case kScpiNoError: return "No error";
    case kScpiCommandError: return "Command error";
    case kScpiInvalidCharacter: return "Invalid character";
    case kScpiSyntaxError: return "Syntax error";
    case kScpiInvalidSeparator: return "Invalid separator";
    case kScpiDataTypeError: return "Data type error";
    case kScpiParameterNotAllowed: return "Parameter not allowed";
    case kScpiMissingParameter: return "Missing parameter";
    case kScpiUndefinedHeader: return "Undefined header";
    case kScpiHeaderSuffixOutOfRange: return "Header suffix out of range";
    case kScpiInvalidCharacterInNumber: return "Invalid character in number";
    case kScpiInvalidSuffix: return "Invalid suffix";
    case kScpiInvalidCharacterData: return "Invalid character data";
    case kScpiTriggerIgnored: return "Trigger ignored";
    case kScpiInitIgnored: return "Init ignored";
    case kScpiSettingsConflict: return "Settings conflict";
    case kScpiDataOutOfRange: return "Data out of range";
    case kScpiTooMuchData: return "Too much data";
    case kScpiIllegalParameterValue: return "Illegal parameter value";
    case kScpiListsNotSameLength: return "Lists not same length";
    case kScpiHardwareError: return "Hardware error";
    case kScpiHardwareMissing: return "Hardware missing";
    case kScpiMassStorageError: return "Mass storage error";
    case kScpiQueueOverflow: return "Queue overflow";
    case kScpiInputBufferOverrun: return "Input buffer overrun";
    case kScpiQueryUnterminated: return "Query UNTERMINATED";
  }
  return "Unknown error";
}

void resetScpiClient(ScpiClient* client) {
  // Raised before use, so the first id is 1 and 0 stays free to mean "no id yet". The id is read
  // before the struct is overwritten, so it must be 0 or a real id on entry, never uninitialized.
  static uint32_t lastId = 0;
  const uint32_t id = client->id != 0 ? client->id : ++lastId;
  *client = ScpiClient{};
  client->id = id;
}

namespace {

uint8_t eventBitOf(ScpiError error) {
  // The codes are negative, so the sign is turned first: -222 becomes 222, an execution error.
  // kScpiNoError falls in no range and sets no bit.
  const int code = -static_cast<int>(error);
  if (code >= 100 && code < 200) return kEsrCommandError;
  if (code >= 200 && code < 300) return kEsrExecutionError;
  if (code >= 300 && code < 400) return kEsrDeviceError;
  if (code >= 400 && code < 500) return kEsrQueryError;
  return 0;
}

}  // namespace

void reportScpiError(ScpiClient* client, ScpiError error, const std::string& detail) {
  client->esr |= eventBitOf(error);
  // Adding the size keeps the sum from going negative: with errorFirst 0 it gives 15. This is the
  // newest entry's place only while the ring is full, the one case that uses it.
  const int last = (client->errorFirst + kScpiErrorQueueSize - 1) % kScpiErrorQueueSize;
  if (client->errorCount == kScpiErrorQueueSize) {
    // The older errors keep their places and the count stays at its bound. The detail goes because
    // it belonged to the error replaced; the error being reported leaves only its esr bit.
    client->errors[last] = kScpiQueueOverflow;
    client->details[last].clear();
    return;
  }
  // The first free place, wrapped round: with errorFirst 14 and errorCount 3 it is 17 % 16 = 1.
  const int at = (client->errorFirst + client->errorCount) % kScpiErrorQueueSize;
  client->errors[at] = error;
  client->details[at] = detail.substr(0, kMostErrorDetail);
  ++client->errorCount;
}

ScpiError takeScpiError(ScpiClient* client, std::string* detail) {
  if (detail != nullptr) detail->clear();
  if (client->errorCount == 0) return kScpiNoError;
  const ScpiError error = client->errors[client->errorFirst];
  // The swap hands the text over without copying it; the clear below matters when the caller asked
  // for no detail.
  if (detail != nullptr) detail->swap(client->details[client->errorFirst]);
  client->details[client->errorFirst].clear();
  client->errorFirst = (client->errorFirst + 1) % kScpiErrorQueueSize;
  --client->errorCount;
  return error;
}

std::string formatScpiError(ScpiError error, const std::string& detail) {
  // A quote in the text is doubled, as in any SCPI string.
  std::string text = scpiErrorText(error);
  if (!detail.empty()) text += ";" + detail;
  std::string quoted;
  // Runs after the detail is joined on, so quotes in the detail are doubled too.
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return std::to_string(static_cast<int>(error)) + ",\"" + quoted + "\"";
}

uint8_t scpiStatusByte(const ScpiClient& client, bool messageAvailable) {
  uint8_t stb = 0;
  if (client.errorCount > 0) stb |= kStbErrorQueue;
  if (messageAvailable) stb |= kStbMessageAvailable;
  if ((client.esr & client.ese) != 0) stb |= kStbEventStatus;
  if ((client.operationEvent & client.operationEnable) != 0) stb |= kStbOperationStatus;
  // Must come last, since it sums up the bits gathered above. Bit 6 is masked out so that it
  // cannot call for itself. With an empty queue, no answer waiting and esr, ese and sre all 0x20,
  // the result is 0x60.
  if ((stb & client.sre & static_cast<uint8_t>(~kStbRequestService)) != 0) stb |= kStbRequestService;
  return stb;
}
