// The programs are built for the x87 unit, which every P6-class processor
// has, not for SSE2, which came only with the Pentium 4 and the Athlon 64.
// MinGW's start-up code calls _fpreset before the static constructors and
// before main (again when the runtime attaches a thread, and after a
// floating-point signal). This definition stands in for the runtime's own
// (a bare FNINIT), so that every program linking it computes with 53-bit
// significands before any code of its own runs.
//
// With 53-bit significands an x87 operation rounds once, as binary64 does,
// as long as its result lies in binary64's normal range; the exponent in the
// registers stays wider. A result that binary64 would make subnormal keeps
// more bits, one beyond binary64's largest value stays finite until it is
// stored; no tuning word depends on either
// (see tests/unit/tuning_word_reference_test.cpp).
#include "app/win32/binary64_precision.h"

extern "C" void _fpreset() {
  const unsigned short controlWord = kBinary64ControlWord;
  __asm__ __volatile__("fninit\n\tfldcw %0" : : "m"(controlWord));
}
