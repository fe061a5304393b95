#pragma once
// What each SCPI client has of its own: the error queue and the IEEE 488.2
// status registers (a raw-socket connection or a VXI-11 link each keep one).
#include <cstddef>
#include <cstdint>
#include <string>

// The errors the server reports, with the standard's texts.
enum ScpiError : int16_t {
  kScpiNoError = 0,
  kScpiCommandError = -100,
  kScpiInvalidCharacter = -101,
  kScpiSyntaxError = -102,
  kScpiInvalidSeparator = -103,
  kScpiDataTypeError = -104,
  kScpiParameterNotAllowed = -108,
  kScpiMissingParameter = -109,
  kScpiUndefinedHeader = -113,
  kScpiHeaderSuffixOutOfRange = -114,
  kScpiInvalidCharacterInNumber = -121,
  kScpiInvalidSuffix = -131,
  kScpiInvalidCharacterData = -141,
  kScpiTriggerIgnored = -211,
  kScpiInitIgnored = -213,
  kScpiSettingsConflict = -221,
  kScpiDataOutOfRange = -222,
  kScpiTooMuchData = -223,
  kScpiIllegalParameterValue = -224,
  kScpiListsNotSameLength = -226,
  kScpiHardwareError = -240,
  kScpiHardwareMissing = -241,
  kScpiMassStorageError = -250,
  kScpiQueueOverflow = -350,
  kScpiInputBufferOverrun = -363,
  kScpiQueryUnterminated = -420,
};

// The text the standard gives the error, e.g. "Data out of range".
const char* scpiErrorText(ScpiError error);

// Standard Event Status Register bits.
constexpr uint8_t kEsrOperationComplete = 0x01;
constexpr uint8_t kEsrQueryError = 0x04;
constexpr uint8_t kEsrDeviceError = 0x08;
constexpr uint8_t kEsrExecutionError = 0x10;
constexpr uint8_t kEsrCommandError = 0x20;

// Status Byte bits.
constexpr uint8_t kStbErrorQueue = 0x04;
constexpr uint8_t kStbMessageAvailable = 0x10;
constexpr uint8_t kStbEventStatus = 0x20;
constexpr uint8_t kStbRequestService = 0x40;
constexpr uint8_t kStbOperationStatus = 0x80;  // SCPI's summary of the operation status register

// Operation status register bits (SCPI-99).
constexpr uint16_t kOperationSweeping = 0x08;
constexpr uint16_t kOperationWaitingForTrigger = 0x20;

// The longest device-dependent text an error carries after its standard
// text (SCPI-99 bounds the whole description at 255 characters).
constexpr std::size_t kMostErrorDetail = 200;

// The queue holds this many; one more error turns the newest entry into
// "Queue overflow".
constexpr int kScpiErrorQueueSize = 16;

struct ScpiClient {
  ScpiError errors[kScpiErrorQueueSize];
  std::string details[kScpiErrorQueueSize];  // what the device adds to each error's text; mostly empty
  int errorCount;
  int errorFirst;  // the oldest entry, in a ring
  uint8_t esr;     // Standard Event Status Register
  uint8_t ese;     // its enable mask
  uint8_t sre;     // Service Request Enable
  uint16_t operationEvent;   // the operation status register's events, latched on a rising condition bit
  uint16_t operationEnable;  // which of them make bit 7 of the Status Byte
  uint32_t operationSeen[16];  // the device's count of each bit's rises when this client last looked
  bool operationLooked;        // operationSeen holds them: rises before a client's first message are not its
  uint32_t tablesSpoken;  // a bit per table of the engine's list (1 << place) that named one of its headers
  uint32_t id;            // the client's name, for what the device owes it later (resetScpiClient)
};

// An empty queue and cleared registers, as at connection; a client
// without an id is given the next one (ids are never used twice in a run).
void resetScpiClient(ScpiClient* client);

// Queues the error (the oldest first; at the bound the last entry becomes
// -350) and sets its event bit in the ESR. `detail`, cut to
// kMostErrorDetail, goes after the standard text.
void reportScpiError(ScpiClient* client, ScpiError error, const std::string& detail = std::string());

// Takes the oldest error, or kScpiNoError from an empty queue, and its
// detail when asked for.
ScpiError takeScpiError(ScpiClient* client, std::string* detail = nullptr);

// `CODE,"TEXT"`, or `CODE,"TEXT;DETAIL"` (SCPI-99's device-dependent
// information), the form SYSTem:ERRor? answers.
std::string formatScpiError(ScpiError error, const std::string& detail = std::string());

// The Status Byte as *STB? reads it, given whether an answer waits unread.
uint8_t scpiStatusByte(const ScpiClient& client, bool messageAvailable);
