/*
 * Cuts a byte stream into lines: what follows a line stays in the caller's `pending` for the next
 * call, so one received piece can serve several answers.
 */
#include "tools/scope/answer_line.h"

#include "tools/scope/scope_transport.h"

int readAnswerLine(std::string* pending, ReceivePiece receive, void* session, bool shortReadEnds,
                   std::string* answer, std::string* reason) {
  for (;;) {
    const std::size_t end = pending->find('\n');
    if (end != std::string::npos) {
      *answer = pending->substr(0, end);
      if (!answer->empty() && answer->back() == '\r') answer->pop_back();
      pending->erase(0, end + 1);
      return 1;
    }
    if (pending->size() > kLongestScopeAnswer) {
      *reason = "an answer longer than " + std::to_string(kLongestScopeAnswer) + " bytes";
      return -1;
    }
    char buffer[4096];
    const int got = receive(session, buffer, sizeof buffer, reason);
    if (got <= 0) return got;
    pending->append(buffer, static_cast<std::size_t>(got));
    // A full 4096-byte piece may have more behind it, so only a shorter one gets the LF that lets
    // the next pass return it.
    if (shortReadEnds && got < static_cast<int>(sizeof buffer) && pending->find('\n') == std::string::npos)
      *pending += '\n';
  }
}

void dropLineEnds(std::string* answer) {
  while (!answer->empty() && (answer->back() == '\n' || answer->back() == '\r')) answer->pop_back();
}
