#pragma once
// The panel's two fonts, made once at start-up and held until the end.
#include <windows.h>

// The font with number LargeFont or SmallFont; nullptr when it was not made.
HFONT fontHandle(int fontId);
