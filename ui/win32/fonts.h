#pragma once
// The panel's fonts, all made for one scale: LargeFont and SmallFont, and
// the Set buttons' own copy of the system's stock GUI font (a stock object
// cannot be made again at another scale). Made at start-up, made again
// whenever the window's scale changes, held until the end.
#include <windows.h>

#include <array>

#include "ui/win32/gdi_handles.h"

struct FontSet {
  int dpi = 0;                         // the pixels per inch they were made for
  std::array<FontHandle, 3> byNumber;  // LargeFont, SmallFont; slot 0 stays empty
  FontHandle setButtonFont;            // the stock GUI font, scaled from the system's scale
};

// The fonts of a layout at `dpi` pixels per inch.
FontSet makeFontSet(int dpi);
// Puts `next` in the place of the fonts in use and hands those back, to be
// released once no control holds them.
FontSet replaceFonts(FontSet next);

// The font with number LargeFont or SmallFont, or the Set buttons' font for
// kDefaultGuiFont; nullptr when it was not made.
HFONT fontHandle(int fontId);
