// The window layer's fonts and pictures through changes of scale, on the real
// GDI under Wine with the GDI seam's books kept: each change makes a new set
// for the new scale and gives the old one back, every object once; a usable
// scale is taken from the message; back at 96 pixels per inch every font and
// picture is the start-up one again. No window exists here (the unit tests
// run without a display): the controls' side is tested end to end.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <vector>

#include "tests/unit/win32/gdi_books.h"
#include "ui/control_ids.h"
#include "ui/view.h"
#include "ui/win32/control_layout.h"
#include "ui/win32/display_scale.h"
#include "ui/win32/dpi_change.h"
#include "ui/win32/fonts.h"
#include "ui/win32/main_window.h"
#include "ui/win32/pictures.h"

namespace {

constexpr int kFontNumbers[] = {LargeFont, SmallFont, kDefaultGuiFont};
constexpr int kIconNumbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17};
// The counts must agree with the two arrays above: they are compared with the live totals in the
// books, and kFonts also bounds the loops over kFontNumbers.
constexpr int kFonts = 3;
constexpr int kIcons = 16;
constexpr int kBitmaps = 1;

// Every font and picture in use now.
struct InUse {
  std::vector<void*> fonts;
  std::vector<void*> icons;
  void* logo = nullptr;
};

InUse inUse() {
  InUse now;
  for (int font : kFontNumbers) now.fonts.push_back(fontHandle(font));
  for (int number : kIconNumbers) now.icons.push_back(pictureIcon(number));
  now.logo = pictureBitmap(kLogoPicture);
  return now;
}

// If GetObjectW fails, the description stays all zero, with an empty face name, so the comparisons
// that follow fail instead of reading garbage.
LOGFONTW describe(HGDIOBJ font) {
  LOGFONTW description{};
  GetObjectW(font, sizeof description, &description);
  return description;
}

void expectSameFont(const LOGFONTW& seen, const LOGFONTW& wanted, const char* what) {
  EXPECT_EQ(seen.lfHeight, wanted.lfHeight) << what;
  EXPECT_EQ(seen.lfWidth, wanted.lfWidth) << what;
  EXPECT_EQ(seen.lfWeight, wanted.lfWeight) << what;
  EXPECT_EQ(seen.lfItalic, wanted.lfItalic) << what;
  EXPECT_EQ(seen.lfCharSet, wanted.lfCharSet) << what;
  EXPECT_EQ(seen.lfQuality, wanted.lfQuality) << what;
  EXPECT_EQ(seen.lfPitchAndFamily, wanted.lfPitchAndFamily) << what;
  EXPECT_STREQ(seen.lfFaceName, wanted.lfFaceName) << what;
}

// A bitmap's size and its pixels as 32-bit rows.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<DWORD> bits;
  bool operator==(const Pixels& o) const { return width == o.width && height == o.height && bits == o.bits; }
};

// Copies the pixels out, so that a picture can still be compared after its bitmap is deleted. A
// null or unreadable bitmap gives the empty 0 x 0 result.
Pixels pixelsOf(HBITMAP bitmap) {
  Pixels out;
  BITMAP header{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof header, &header) == 0) return out;
  out.width = header.bmWidth;
  out.height = header.bmHeight;
  out.bits.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = out.width;
  // A negative height asks for the rows from the top down. At 32 bits a pixel the rows need no
  // padding, so width x height DWORDs hold the whole image, and a one-bit mask is widened to the
  // same form.
  info.bmiHeader.biHeight = -out.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(out.height), out.bits.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  return out;
}

// An icon's colour image and transparency mask.
struct IconPixels {
  Pixels colour;
  Pixels mask;
  bool operator==(const IconPixels& o) const { return colour == o.colour && mask == o.mask; }
};

IconPixels pixelsOf(HICON icon) {
  IconPixels out;
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return out;
  out.colour = pixelsOf(info.hbmColor);
  out.mask = pixelsOf(info.hbmMask);
  // GetIconInfo makes new bitmaps that the caller owns. They are deleted directly, not through
  // deleteBitmapObject, because they were never entered in the books and would be listed as stray
  // releases.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return out;
}

// Gives each test a new set of fonts and pictures with books that hold nothing else.
class ScaleChange : public ::testing::Test {
 protected:
  void SetUp() override {
    // The books must be emptied before anything is made, or entries from the test before would be
    // counted too.
    clearGdiBooks();
    createFonts();
    loadPictures();
  }
  void TearDown() override {
    releasePictures();
    releaseFonts();
    // mainWindow outlives the fixture, so without this the next test would begin with the scale
    // this one left.
    mainWindow.scale = DisplayScale{};
  }

  // The two halves work together: the totals catch an old object that was not given back, and the
  // checks by handle catch one in use that was released too early.
  static void expectOnlyInUseLive(const InUse& now, const char* when) {
    EXPECT_EQ(liveObjects(GdiKind::Font), kFonts) << when;
    EXPECT_EQ(liveObjects(GdiKind::Icon), kIcons) << when;
    EXPECT_EQ(liveObjects(GdiKind::Bitmap), kBitmaps) << when;
    for (void* font : now.fonts) EXPECT_TRUE(isLive(GdiKind::Font, font)) << when;
    for (void* icon : now.icons) EXPECT_TRUE(isLive(GdiKind::Icon, icon)) << when;
    EXPECT_TRUE(isLive(GdiKind::Bitmap, now.logo)) << when;
  }
};

TEST_F(ScaleChange, StartUpMakesTheThreeFontsAndSeventeenPicturesAtTheSystemsScale) {
  ASSERT_EQ(systemDpi(), kLayoutDpi) << "the unit tests run at Wine's 96 pixels per inch";
  expectOnlyInUseLive(inUse(), "after start-up");
  // The Set buttons' font is the stock GUI font itself at the system's scale.
  expectSameFont(describe(fontHandle(kDefaultGuiFont)), describe(GetStockObject(DEFAULT_GUI_FONT)),
                 "the Set buttons' font");
  EXPECT_NE(fontHandle(kDefaultGuiFont), GetStockObject(DEFAULT_GUI_FONT)) << "a font of its own, not the stock one";
  // A negative lfHeight is a character height without internal leading. At 96 per inch, 16 points
  // give 21.33, so 21, and 14 points give 18.67, so 19.
  EXPECT_EQ(describe(fontHandle(LargeFont)).lfHeight, -21);
  EXPECT_EQ(describe(fontHandle(SmallFont)).lfHeight, -19);
}

TEST_F(ScaleChange, EachChangeReleasesEveryOldFontAndPictureOnceAndTheCountStaysTheSame) {
  std::vector<InUse> sets{inUse()};
  for (int dpi : {144, 192, 120, 96}) {
    changeDisplayScale(dpi, nullptr);
    const InUse now = inUse();
    const std::string when = "after the change to " + std::to_string(dpi);
    expectOnlyInUseLive(now, when.c_str());
    // All earlier sets are checked, not only the last one. The current set joins the list after
    // the checks, since it is still live now.
    for (const InUse& old : sets) {
      for (void* font : old.fonts) EXPECT_FALSE(isLive(GdiKind::Font, font)) << when;
      for (void* icon : old.icons) EXPECT_FALSE(isLive(GdiKind::Icon, icon)) << when;
      EXPECT_FALSE(isLive(GdiKind::Bitmap, old.logo)) << when;
    }
    sets.push_back(now);
  }
  // Gives back the fifth set as well, so that every entry in the books should show one release.
  // The expected total is 5 x (3 + 16 + 1) = 100 objects.
  releasePictures();
  releaseFonts();
  EXPECT_EQ(gdiBooks().size(), 5u * (kFonts + kIcons + kBitmaps)) << "start-up and four changes";
  for (const GdiEntry& entry : gdiBooks())
    EXPECT_EQ(entry.releases, 1) << "object " << entry.handle << " of kind " << static_cast<int>(entry.kind);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(strayReleases().empty()) << strayReleases().front();
}

TEST_F(ScaleChange, FontsAndPicturesAreMadeForTheScaleInTheMessage) {
  const LOGFONTW stock = describe(GetStockObject(DEFAULT_GUI_FONT));
  struct Case {
    // Heights are kept positive here and negated in the checks. At 120 per inch, 16 points give
    // 26.67, so 27, and 14 points give 23.33, so 23; the logo gives 101.25 x 22.5, so 101 x 23,
    // with the half rounded up.
    int dpi, large, small, iconSide, logoWidth, logoHeight;
  };
  // Fonts: points x dpi / 72; pictures: 16 x 16 and 81 x 18 scaled like the layout.
  for (const Case& c : {Case{144, 32, 28, 24, 122, 27}, Case{192, 43, 37, 32, 162, 36}, Case{120, 27, 23, 20, 101, 23}}) {
    // WM_DPICHANGED carries the x and y scale in the two words of wParam, both the same. Its
    // lParam points to a suggested window rectangle, which is left null as there is no window to
    // place.
    onDpiChanged(MAKEWPARAM(c.dpi, c.dpi), 0);
    const std::string at = "at " + std::to_string(c.dpi);
    EXPECT_EQ(mainWindow.scale.dpi, c.dpi) << at;
    EXPECT_EQ(describe(fontHandle(LargeFont)).lfHeight, -c.large) << at;
    EXPECT_EQ(describe(fontHandle(SmallFont)).lfHeight, -c.small) << at;
    EXPECT_STREQ(describe(fontHandle(LargeFont)).lfFaceName, L"Arial") << at;
    const LOGFONTW gui = describe(fontHandle(kDefaultGuiFont));
    // MulDiv rounds to the nearest whole number and keeps the sign: a stock height of -11 would
    // become -13.75, so -14, at 120.
    EXPECT_EQ(gui.lfHeight, MulDiv(stock.lfHeight, c.dpi, kLayoutDpi)) << at;
    EXPECT_STREQ(gui.lfFaceName, stock.lfFaceName) << at;
    for (int number : kIconNumbers) {
      const IconPixels icon = pixelsOf(pictureIcon(number));
      EXPECT_EQ(icon.colour.width, c.iconSide) << at << ", picture " << number;
      // The mask is as high as the icon only when there is a separate colour bitmap; a monochrome
      // icon has both halves stacked in a mask of double height.
      EXPECT_EQ(icon.mask.height, c.iconSide) << at << ", picture " << number;
    }
    const Pixels logo = pixelsOf(pictureBitmap(kLogoPicture));
    EXPECT_EQ(logo.width, c.logoWidth) << at;
    EXPECT_EQ(logo.height, c.logoHeight) << at;
  }
}

TEST_F(ScaleChange, BackAt96EveryFontAndPictureIsTheStartUpOne) {
  // Descriptions and pixels are kept instead of handles, because the first change of scale deletes
  // the objects behind the handles.
  LOGFONTW fonts[kFonts];
  for (int i = 0; i < kFonts; ++i) fonts[i] = describe(fontHandle(kFontNumbers[i]));
  std::vector<IconPixels> icons;
  for (int number : kIconNumbers) icons.push_back(pixelsOf(pictureIcon(number)));
  const Pixels logo = pixelsOf(pictureBitmap(kLogoPicture));
  // Stops the test if the logo could not be read: two empty results would compare equal at the end
  // and prove nothing.
  ASSERT_EQ(logo.width, 81);

  // The last step returns to 96, after both larger and smaller steps, so any rounding carried from
  // one scale to the next would show in the comparisons.
  for (int dpi : {144, 192, 120, 96}) changeDisplayScale(dpi, nullptr);
  for (int i = 0; i < kFonts; ++i) expectSameFont(describe(fontHandle(kFontNumbers[i])), fonts[i], "back at 96");
  for (size_t i = 0; i < icons.size(); ++i)
    EXPECT_TRUE(pixelsOf(pictureIcon(kIconNumbers[i])) == icons[i]) << "picture " << kIconNumbers[i];
  EXPECT_TRUE(pixelsOf(pictureBitmap(kLogoPicture)) == logo);
  EXPECT_EQ(mainWindow.scale.dpi, kLayoutDpi);
}

TEST_F(ScaleChange, AScaleNoDisplayGivesChangesNothing) {
  // Starting from 144 instead of the start-up scale shows that a refused value keeps the current
  // scale and does not fall back to the default.
  changeDisplayScale(144, nullptr);
  const InUse before = inUse();
  // Entries stay in the books after a release, so an unchanged size means that nothing was made,
  // not even something released again at once.
  const size_t made = gdiBooks().size();
  // Zero, a negative, the nearest values outside each bound, and 65535, the largest that a 16-bit
  // word of the message can hold.
  for (int dpi : {0, -96, kLowestDpi - 1, kHighestDpi + 1, 65535}) {
    changeDisplayScale(dpi, nullptr);
    EXPECT_EQ(gdiBooks().size(), made) << "nothing made for " << dpi;
    EXPECT_EQ(inUse().fonts, before.fonts) << dpi;
    EXPECT_EQ(inUse().icons, before.icons) << dpi;
    EXPECT_EQ(mainWindow.scale.dpi, 144) << dpi;
  }
  // The bounds themselves are accepted.
  for (int dpi : {kLowestDpi, kHighestDpi}) {
    changeDisplayScale(dpi, nullptr);
    EXPECT_EQ(mainWindow.scale.dpi, dpi);
    EXPECT_NE(pictureBitmap(kLogoPicture), nullptr) << "a logo at " << dpi;
  }
}

}  // namespace
