#pragma once
// Platform seam inside the window layer: every font and picture is made and
// given back through these. The program defines them over GDI
// (gdi_objects.cpp); a test run under Wine links its own, which keeps books
// of what was made and released.
#include <windows.h>

// A font of `font`'s description; nullptr when the system makes none.
HFONT createFontObject(const LOGFONTW& font);
// An icon from the image of an icon resource (header, colour table, colour
// rows, mask rows), drawn side x side.
HICON createIconObject(const unsigned char* image, DWORD size, int side);
// A device-independent bitmap of `info`'s description; `bits` receives its pixels.
HBITMAP createBitmapObject(const BITMAPINFO& info, void** bits);

void deleteFontObject(HFONT font);
void deleteBitmapObject(HBITMAP bitmap);
void destroyIconObject(HICON icon);
