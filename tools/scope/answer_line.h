#pragma once
// An answer as the link hands it over: one line, without its line end. A
// byte stream (a socket's receives, the USBTMC driver's reads) gives it in
// pieces; VXI-11 and VISA give a whole message, whose line end goes.
#include <string>

// One piece of the stream: bytes (above 0), 0 when none came within the
// time-out, -1 failed (with the reason).
using ReceivePiece = int (*)(void* session, char* buffer, int size, std::string* reason);

// The next line from `pending` (the bytes after the last line taken) and
// what `receive` gives: 1 read, 0 none within the time-out, -1 failed.
// With `shortReadEnds`, a piece that did not fill the buffer ends the
// answer, line end or not (a driver that reads a whole message at once).
int readAnswerLine(std::string* pending, ReceivePiece receive, void* session, bool shortReadEnds,
                   std::string* answer, std::string* reason);

// Drops the CR and LF at the end of a whole message.
void dropLineEnds(std::string* answer);
