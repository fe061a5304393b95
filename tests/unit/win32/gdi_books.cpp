/*
 * Makes and deletes real GDI objects for the window layer while keeping a ledger of them. Each
 * create function passes its new handle through made, which adds an entry, and each delete or
 * destroy function calls released, which marks the matching entry, before the system call. A
 * release without a match goes to the list of strays instead. Both lists outlive a single test and
 * grow until clearGdiBooks empties them.
 */
#include "tests/unit/win32/gdi_books.h"

#include <cstdio>

#include "ui/win32/gdi_objects.h"

namespace {

std::vector<GdiEntry> books;
std::vector<std::string> strays;

const char* kindName(GdiKind kind) {
  switch (kind) {
    case GdiKind::Font:
      return "font";
    case GdiKind::Icon:
      return "icon";
    case GdiKind::Bitmap:
      return "bitmap";
  }
  return "?";
}

template <typename Handle>
Handle made(GdiKind kind, Handle handle) {
  // A failed creation gets no entry, so it shows as a live count that is too low, and a later
  // release of null counts as a stray.
  if (handle != nullptr) books.push_back(GdiEntry{kind, handle, 0});
  return handle;
}

void released(GdiKind kind, void* handle) {
  for (auto entry = books.rbegin(); entry != books.rend(); ++entry) {
    // Entries already released are passed over, so releases is only ever 0 or 1 and a second
    // release ends as a stray. With a handle value made, released and made again, the older entry
    // keeps its 1 and this release goes to the newer.
    if (entry->handle != handle || entry->releases != 0) continue;
    if (entry->kind == kind) {
      ++entry->releases;
      return;
    }
  }
  char text[96];
  std::snprintf(text, sizeof text, "%s %p released, not made or released already", kindName(kind), handle);
  strays.push_back(text);
}

}  // namespace

const std::vector<GdiEntry>& gdiBooks() { return books; }

void clearGdiBooks() {
  books.clear();
  strays.clear();
}

int liveObjects(GdiKind kind) {
  int live = 0;
  for (const GdiEntry& entry : books) live += entry.kind == kind && entry.releases == 0 ? 1 : 0;
  return live;
}

bool isLive(GdiKind kind, const void* handle) {
  for (const GdiEntry& entry : books)
    if (entry.kind == kind && entry.handle == handle && entry.releases == 0) return true;
  return false;
}

const std::vector<std::string>& strayReleases() { return strays; }

// The seam, over the real GDI.

HFONT createFontObject(const LOGFONTW& font) {
  return made(GdiKind::Font, CreateFontW(font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation,
                                         font.lfWeight, font.lfItalic, font.lfUnderline, font.lfStrikeOut,
                                         font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,
                                         font.lfPitchAndFamily, font.lfFaceName));
}

HICON createIconObject(const unsigned char* image, DWORD size, int side) {
  return made(GdiKind::Icon, CreateIconFromResourceEx(const_cast<PBYTE>(image), size, TRUE, 0x00030000, side, side,
                                                      LR_DEFAULTCOLOR));
}

HBITMAP createBitmapObject(const BITMAPINFO& info, void** bits) {
  return made(GdiKind::Bitmap, CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
}

void deleteFontObject(HFONT font) {
  released(GdiKind::Font, font);
  DeleteObject(font);
}

void deleteBitmapObject(HBITMAP bitmap) {
  released(GdiKind::Bitmap, bitmap);
  DeleteObject(bitmap);
}

void destroyIconObject(HICON icon) {
  released(GdiKind::Icon, icon);
  DestroyIcon(icon);
}
