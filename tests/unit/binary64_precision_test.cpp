// The x87 unit as the Win32 programs leave it at start-up (this test program
// links the same start-up code): binary64 precision before the first static
// constructor runs, and still at the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "app/win32/binary64_precision.h"

namespace {

unsigned short controlWord() {
  unsigned short word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}

// Read by a static constructor of this program; the C++ runtime's own come
// before it, so this is no earlier than theirs, and no later than any other.
const unsigned short controlWordAtStaticConstruction = controlWord();

// The bits that mean something: exception masks, precision and rounding
// control, infinity control.
constexpr unsigned short kMeaningful = 0x1F3F;

TEST(Binary64Precision, IsSetBeforeStaticConstructorsAndStays) {
  EXPECT_EQ(controlWordAtStaticConstruction & kMeaningful, kBinary64ControlWord & kMeaningful);
  EXPECT_EQ(controlWord() & kMeaningful, kBinary64ControlWord & kMeaningful);
}

uint64_t bitsOf(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

TEST(Binary64Precision, AQuotientIsRoundedOnce) {
  // Rounded to 64 bits, this quotient lies exactly halfway between two
  // binary64 values, and the second rounding, to even, takes the lower one;
  // rounded once it is the upper one. (The step of GenFreq 33554432 and
  // Cycle 55880521.)
  volatile double clock = 33554432.0, cycle = 55880521.0;
  const double quotient = clock / cycle;
  EXPECT_EQ(bitsOf(quotient), bitsOf(0x1.3370770c71331p-1)) << quotient;
}

}  // namespace
