#pragma once
// What an HTTP peer can make the server hold, and what it is answered past
// each bound.
#include <cstddef>

constexpr std::size_t kMostRequestLineBytes = 8 * 1024;  // past it: 414
constexpr std::size_t kMostHeaderBytes = 8 * 1024;       // the fields, past it: 431
constexpr std::size_t kMostBodyBytes = 16 * 1024;        // past it: 413
