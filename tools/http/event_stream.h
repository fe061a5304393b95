#pragma once
// Server-Sent Events as they go out on an event stream.
#include <string>

// "event: NAME", a "data:" line for each line of `data`, and the blank line
// that ends the event.
std::string eventStreamEvent(const std::string& name, const std::string& data);

// A comment, which the browser ignores: sent now and then, it finds out a
// peer that has gone.
std::string eventStreamComment(const std::string& text);
