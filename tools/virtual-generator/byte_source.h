#pragma once
// Where the bytes come from: a pty pair made for the panel, an existing serial
// device, or a recorded file.
#include <string>

struct ByteSource {
  int fd = -1;        // read from here (non-blocking for live sources)
  int lineFd = -1;    // report the line settings of this terminal; -1 for none
  int keeperFd = -1;  // pty: our own descriptor of the panel's side, see openPtySource
  bool live = false;  // bytes arrive over time, so idle gaps mean something
  std::string link;       // pty: the symlink made for the panel
  std::string panelPath;  // pty: the panel's side, /dev/pts/N
};

// Creates a pty pair, sets the panel's side raw and points `link` at it. An
// existing symlink at `link` is replaced; any other file there is an error.
bool openPtySource(const std::string& link, ByteSource* source, std::string* error);

// Opens an existing device read-only. With `baud` other than 0 the line is set
// raw, 8 data bits, no parity, one stop bit at that speed; otherwise its
// settings stay untouched and `warning` tells when they would alter the bytes.
bool openDeviceSource(const std::string& path, long baud, ByteSource* source, std::string* error,
                      std::string* warning);

// Opens a recorded byte stream; "-" is standard input.
bool openReplaySource(const std::string& path, ByteSource* source, std::string* error);

// Closes everything and removes the pty link if it still points at our pty.
void closeByteSource(ByteSource& source);
