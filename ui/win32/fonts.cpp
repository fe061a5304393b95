#include "ui/win32/fonts.h"

#include <array>

#include "ui/control_ids.h"
#include "ui/view.h"
#include "ui/win32/display_scale.h"
#include "ui/win32/gdi_handles.h"

namespace {

struct FontRow {
  FontId id;
  int points;
};

// In the order they are made.
constexpr FontRow kFontRows[] = {
    {LargeFont, 16},
    {SmallFont, 14},
};

constexpr int kPointsPerInch = 72;

// Indexed by font number; slot 0 stays empty.
std::array<FontHandle, 3> fonts;

FontHandle makeArial(int points, int pixelsPerInch) {
  // A negative height asks for the character height, not the cell height.
  const int height = -MulDiv(points, pixelsPerInch, kPointsPerInch);
  return FontHandle(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH | FF_DONTCARE, L"Arial"));
}

}  // namespace

void createFonts() {
  const int pixelsPerInch = systemDpi();
  for (const FontRow& row : kFontRows) fonts[row.id] = makeArial(row.points, pixelsPerInch);
}

void releaseFonts() {
  for (FontHandle& font : fonts) font.reset();
}

HFONT fontHandle(int fontId) {
  if (fontId < 0 || fontId >= static_cast<int>(fonts.size())) return nullptr;
  return fonts[static_cast<size_t>(fontId)].get();
}
