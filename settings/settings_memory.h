#pragma once
// Where the settings library learns that memory ran out. The standard
// containers say so with an exception (std::bad_alloc, or std::length_error
// for more than a string can ever hold); the library's entry points run their
// work through here, the one place that catches it, and then go on as their
// rules for a file that cannot be held say.
#include <new>
#include <stdexcept>

// Runs `work`; false when the memory it needed was not there. (A template,
// not a std::function: making one of those can itself need memory.)
template <typename Work>
bool withMemory(Work work) {
  try {
    work();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}
