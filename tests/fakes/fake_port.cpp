// Fake serial port and clock.
#include <cstdio>

#include "tests/fakes/fake_platform.h"

// Stands in for the serial port by recording what is asked of it and answering as the test
// arranged. Most calls append a line to the shared fake.calls before choosing their answer, so
// refused attempts appear in the log as well, in order. Queue queries are only counted, and the
// clock and the two text getters leave no entry.
PortHandle portOpen(const char* devicePath) {
  fake.calls.push_back(std::string("portOpen ") + devicePath);
  return fake.portOpenFails ? kNoPort : kFakePort;
}

bool portSetupQueues(PortHandle, uint32_t in, uint32_t out) {
  fake.calls.push_back("portSetupQueues " + std::to_string(in) + " " + std::to_string(out));
  return !fake.setupQueuesFails;
}

bool portGetLineSettings(PortHandle, LineSettings* settings) {
  fake.calls.push_back("portGetLineSettings");
  if (fake.getLineFails) return false;
  *settings = fake.driverLine;
  return true;
}

bool portSetLineSettings(PortHandle, const LineSettings& settings) {
  fake.calls.push_back("portSetLineSettings");
  fake.lastSetLine = settings;
  return !fake.setLineFails;
}

bool portSetTimeouts(PortHandle, const PortTimeouts& timeouts) {
  fake.calls.push_back("portSetTimeouts");
  fake.lastTimeouts = timeouts;
  return !fake.setTimeoutsFails;
}

bool portClearDtr(PortHandle) {
  fake.calls.push_back("portClearDtr");
  return !fake.clearDtrFails;
}

bool portWriteByte(PortHandle port, uint8_t byte) {
  char text[32];
  std::snprintf(text, sizeof text, "portWriteByte %02X", byte);
  fake.calls.push_back(text);
  // The counter is shared with portWriteByteNow. From 0, with failWriteNumber 3, two writes pass,
  // the third fails without storing its byte, and later ones pass again.
  if (++fake.writeCalls == fake.failWriteNumber) return false;
  if (port == kFakePort) fake.bytesWritten.push_back(byte);
  return true;
}

PortWriteNow portWriteByteNow(PortHandle port, uint8_t byte) {
  char text[40];
  std::snprintf(text, sizeof text, "portWriteByteNow %02X", byte);
  fake.calls.push_back(text);
  // NoRoom returns before the counter moves, so retries don't shift which write fails.
  if (fake.noRoomWrites > 0) {
    --fake.noRoomWrites;
    return PortWriteNow::NoRoom;
  }
  if (++fake.writeCalls == fake.failWriteNumber) return PortWriteNow::Failed;
  if (port == kFakePort) fake.bytesWritten.push_back(byte);
  return PortWriteNow::Taken;
}

int32_t portOutputQueueCount(PortHandle) {
  ++fake.queueQueries;
  // Scripted answers go first, front to back; after that every query gets queueForever.
  if (!fake.queueAnswers.empty()) {
    int32_t answer = fake.queueAnswers.front();
    fake.queueAnswers.pop_front();
    return answer;
  }
  return fake.queueForever;
}

bool portPurgeOutput(PortHandle) {
  fake.calls.push_back("portPurgeOutput");
  return !fake.purgeFails;
}

void portClose(PortHandle) { fake.calls.push_back("portClose"); }

bool portRestoreLineSettings(PortHandle, const LineSettings& found) {
  fake.calls.push_back("portRestoreLineSettings");
  fake.restoredLine = found;
  return true;
}

std::string portFailureText() { return fake.portFailure; }

std::string portDeviceName(const char* devicePath) { return devicePath; }

uint32_t monotonicMillis() {
  // Time moves only when read: from 0 with a step of 10, the first call returns 10.
  fake.clockMillis += fake.clockStepMillis;
  return fake.clockMillis;
}
