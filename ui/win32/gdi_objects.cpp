/*
 * Passes each request on to the system and returns its handle unchanged, null on failure included;
 * the caller gives it back through the matching function.
 */
#include "ui/win32/gdi_objects.h"

HFONT createFontObject(const LOGFONTW& font) {
  return CreateFontW(font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight,
                     font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
                     font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily, font.lfFaceName);
}

HICON createIconObject(const unsigned char* image, DWORD size, int side) {
  constexpr DWORD kIconFormatVersion = 0x00030000;
  return CreateIconFromResourceEx(const_cast<PBYTE>(image), size, TRUE, kIconFormatVersion, side, side,
                                  LR_DEFAULTCOLOR);
}

// With no file mapping passed, the system allocates the pixels and frees them with the bitmap.
HBITMAP createBitmapObject(const BITMAPINFO& info, void** bits) {
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

void deleteFontObject(HFONT font) { DeleteObject(font); }
void deleteBitmapObject(HBITMAP bitmap) { DeleteObject(bitmap); }
// An icon is no GDI object, so DestroyIcon takes the place of DeleteObject.
void destroyIconObject(HICON icon) { DestroyIcon(icon); }
