#pragma once
// What a scope's answer to a query says: a number, the family's "no valid
// measurement", or nothing a number can be read from.
#include <string>

#include "tools/scope/scope_family.h"

enum class ScopeAnswer { Number, Invalid, Unreadable };

// Reads the number at the end of `answer`, after any header and before any
// unit ("C1:VDIV 5.00E-01V" is 0.5; "9.9E37" alone 9.9e37), into `value`.
// A family's invalid text anywhere in the answer, or a number at least as
// large as its invalid number, gives Invalid.
ScopeAnswer readScopeAnswer(const std::string& answer, const ScopeFamily& family, double* value);
