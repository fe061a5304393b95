#pragma once
// The x87 control word the Win32 programs run with: 53-bit significands
// (precision control 10b), rounding to nearest (00b), every exception masked
// (the low six bits) and the reserved bit 6 set; the word Windows itself
// gives a new thread. FNINIT, which MinGW's start-up code runs, leaves 0x037F:
// 64-bit significands, so that a result is rounded to 64 bits in the register
// and again to 53 when it is stored, and that can differ from the binary64
// result rounded once.
constexpr unsigned short kBinary64ControlWord = 0x027F;
