/*
 * Works out the opening rectangle from the layout's constants, and finds the opening scale by
 * asking which monitor that rectangle would lie on at the system's scale.
 */
#include "ui/win32/window_placement.h"

#include "ui/win32/control_layout.h"
#include "ui/win32/newer_dpi_api.h"

RECT openingWindowRect(const DisplayScale& scale) {
  RECT outer{0, 0, scale.scaled(kMainClientWidth), scale.scaled(kMainClientHeight)};
  addWindowFrame(outer, kMainWindowStyle, kMainWindowExStyle, scale.dpi);
  const DisplayScale system = systemDisplayScale();
  // The frame pushes left and top below zero, so the size is a difference.
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  const int left = system.scaled(kMainWindowX);
  const int top = system.scaled(kMainWindowY);
  return RECT{left, top, left + width, top + height};
}

int openingDpi() {
  const int system = systemDpi();
  const int monitor = monitorDpiOf(openingWindowRect(DisplayScale{system}));
  return usableDpi(monitor) ? monitor : system;
}
