/*
 * Asks a short-lived screen context for its vertical density; a zero answer yields kLayoutDpi.
 */
#include "ui/win32/display_scale.h"

#include "ui/win32/gdi_handles.h"

int systemDpi() {
  const WindowDc screen(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : kLayoutDpi;
}
