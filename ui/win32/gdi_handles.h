#pragma once
// Move-only owners of the GDI objects the window layer makes, so that every
// font, picture, brush and device context is given back exactly once.
#include <windows.h>

#include <utility>

#include "ui/win32/gdi_objects.h"

template <typename Handle, typename Release>
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(Handle handle) : handle_(handle) {}
  ~OwnedHandle() { reset(); }

  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  Handle release() { return std::exchange(handle_, nullptr); }
  void reset(Handle handle = nullptr) {
    if (handle_ != nullptr) Release{}(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
// Fonts and pictures go back through the seam that made them.
struct ReleaseFont {
  void operator()(HFONT font) const { deleteFontObject(font); }
};
struct ReleaseBitmap {
  void operator()(HBITMAP bitmap) const { deleteBitmapObject(bitmap); }
};
struct ReleaseIcon {
  void operator()(HICON icon) const { destroyIconObject(icon); }
};

using FontHandle = OwnedHandle<HFONT, ReleaseFont>;
using BitmapHandle = OwnedHandle<HBITMAP, ReleaseBitmap>;
using BrushHandle = OwnedHandle<HBRUSH, DeleteGdiObject>;
using IconHandle = OwnedHandle<HICON, ReleaseIcon>;

// The device context of a window (nullptr: the screen), from GetDC to
// ReleaseDC, for the span of one block: it is neither copied nor moved.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }

  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};
