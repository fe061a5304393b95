#include "ui/win32/fonts.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "ui/control_ids.h"
#include "ui/view.h"
#include "ui/win32/control_layout.h"
#include "ui/win32/display_scale.h"
#include "ui/win32/window_placement.h"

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

FontSet fonts;

FontHandle makeArial(int points, int pixelsPerInch) {
  LOGFONTW font{};
  // A negative height asks for the character height, not the cell height.
  font.lfHeight = -MulDiv(points, pixelsPerInch, kPointsPerInch);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  constexpr wchar_t kFace[] = L"Arial";
  std::copy(std::begin(kFace), std::end(kFace), font.lfFaceName);
  return FontHandle(createFontObject(font));
}

// The stock GUI font is made for the system's scale: at that scale its copy
// is the same font, at any other its height and width grow alike.
FontHandle makeGuiFontCopy(int pixelsPerInch) {
  LOGFONTW font{};
  if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font) == 0) return FontHandle();
  const int system = systemDpi();
  font.lfHeight = MulDiv(font.lfHeight, pixelsPerInch, system);
  font.lfWidth = MulDiv(font.lfWidth, pixelsPerInch, system);
  return FontHandle(createFontObject(font));
}

}  // namespace

FontSet makeFontSet(int dpi) {
  FontSet made;
  made.dpi = dpi;
  for (const FontRow& row : kFontRows) made.byNumber[row.id] = makeArial(row.points, dpi);
  made.setButtonFont = makeGuiFontCopy(dpi);
  return made;
}

FontSet replaceFonts(FontSet next) { return std::exchange(fonts, std::move(next)); }

void createFonts() { fonts = makeFontSet(openingDpi()); }

void releaseFonts() { fonts = FontSet(); }

HFONT fontHandle(int fontId) {
  if (fontId == kDefaultGuiFont) return fonts.setButtonFont.get();
  if (fontId < 0 || fontId >= static_cast<int>(fonts.byNumber.size())) return nullptr;
  return fonts.byNumber[static_cast<size_t>(fontId)].get();
}
