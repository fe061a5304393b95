// The main window: its class, its creation with all controls, the window
// procedure that turns control notifications and the close request into
// pending events, and its release.
#include "ui/win32/main_window.h"

#include <commctrl.h>

#include <string>

#include "ui/win32/control_look.h"
#include "ui/win32/dpi_change.h"
#include "ui/win32/field_colours.h"
#include "ui/win32/picture_toggle.h"
#include "ui/win32/session_end.h"
#include "ui/win32/text_1251.h"
#include "ui/win32/toggle_names.h"
#include "ui/win32/window_placement.h"

MainWindowRecord mainWindow;

namespace {

constexpr wchar_t kMainWindowClass[] = L"WavedeskMainWindow";

void queueEvent(UiEventKind kind, int32_t control) { mainWindow.pending.push_back(UiEvent{kind, control}); }

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Every notification of a control is an event; menus and accelerators
      // (no control window) do not exist here.
      if (lParam != 0) {
        queueEvent(UiEventKind::Control, LOWORD(wParam));
        return 0;
      }
      break;

    case WM_CLOSE:
      // The close button, the window menu and Alt+F4: the event loop decides,
      // and the window stays until the program releases it.
      queueEvent(UiEventKind::Close, 0);
      return 0;

    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      const LRESULT systemBrush = DefWindowProcW(window, message, wParam, lParam);
      return fieldColours(reinterpret_cast<HDC>(wParam), findControl(reinterpret_cast<HWND>(lParam)), systemBrush);
    }

    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code == NM_CUSTOMDRAW) {
        const ControlRecord* control = findControl(header->hwndFrom);
        if (control != nullptr && control->kind == ControlKind::PictureToggle)
          return customDrawPictureToggle(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam), *control, mainWindow.scale);
      }
      break;
    }

    case kDpiChangedMessage:
      return onDpiChanged(wParam, lParam);

    case WM_QUERYENDSESSION:
      return agreeToSessionEnd();

    case WM_ENDSESSION:
      sessionEnds(wParam != FALSE, mainWindow.sessionEndReaction);
      return 0;

    case WM_ACTIVATE:
      // Like a dialog, the window keeps the focused control while another
      // window is active.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        mainWindow.focusWhileInactive = findControl(focus) ? focus : nullptr;
      } else if (mainWindow.focusWhileInactive != nullptr && IsWindow(mainWindow.focusWhileInactive)) {
        SetFocus(mainWindow.focusWhileInactive);
        return 0;
      }
      break;

    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool registerMainWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  if (GetClassInfoExW(instance, kMainWindowClass, &windowClass)) return true;
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = mainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = kMainWindowClass;
  return RegisterClassExW(&windowClass) != 0;
}

// Creates one control of the table and sets it up before the next is made.
void createControl(const ControlRow& row, HINSTANCE instance) {
  const ControlForm form = controlForm(row.kind);
  const std::wstring caption = wideFrom1251(row.caption);
  const ControlPlace place = scaledPlace(row, mainWindow.scale);
  const HWND window = CreateWindowExW(form.exStyle, form.className, caption.c_str(), WS_CHILD | WS_VISIBLE | form.style,
                                      place.x, place.y, place.width, place.height, mainWindow.window,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), instance, nullptr);
  if (window == nullptr) return;
  ControlRecord& record = mainWindow.controls[static_cast<size_t>(row.id)];
  record.window = window;
  record.kind = row.kind;

  if (row.kind == ControlKind::DigitField) {
    setTextColourOf(record, kOffTextColour);  // every channel starts switched off
    setBackgroundOf(record, kFieldBackground);
  }
  applyScaledLook(row, mainWindow.scale, record);
}

}  // namespace

ControlRecord* findControl(int32_t control) { return findControl(mainWindow.controls, control); }

ControlRecord* findControl(HWND window) { return findControl(mainWindow.controls, window); }

void changeDisplayScale(int dpi, const RECT* windowRect) {
  changeDisplayScale(dpi, windowRect, mainWindow.window, mainWindow.scale, mainWindow.controls);
}

LRESULT onDpiChanged(WPARAM wParam, LPARAM lParam) {
  // Both halves of wParam hold the same value; the fonts go by the vertical one.
  changeDisplayScale(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
  return 0;
}

void setSessionEndReaction(void (*reaction)()) { mainWindow.sessionEndReaction = reaction; }

bool buildMainWindow() {
  if (mainWindow.window != nullptr) return true;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registerMainWindowClass(instance)) return false;

  mainWindow.scale = DisplayScale{openingDpi()};
  const RECT outer = openingWindowRect(mainWindow.scale);
  const std::wstring title = wideFrom1251(TEXT_WINDOW_TITLE);
  mainWindow.window = CreateWindowExW(kMainWindowExStyle, kMainWindowClass, title.c_str(), kMainWindowStyle, outer.left,
                                      outer.top, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                      instance, nullptr);
  if (mainWindow.window == nullptr) return false;

  // Shown before any control exists; the controls appear as they are made.
  ShowWindow(mainWindow.window, SW_SHOWNORMAL);
  UpdateWindow(mainWindow.window);
  for (const ControlRow& row : kControlLayout) createControl(row, instance);
  nameWaveformToggles(mainWindow.window, mainWindow.controls, mainWindow.accessibleNames);
  return true;
}

void releaseMainWindow() {
  mainWindow.accessibleNames.reset();  // while the toggles still exist
  if (mainWindow.window != nullptr) DestroyWindow(mainWindow.window);  // with its controls and tooltip
  mainWindow.window = nullptr;
  mainWindow.controls = {};  // with the fields' brushes
  mainWindow.pending.clear();
  mainWindow.focusWhileInactive = nullptr;
  UnregisterClassW(kMainWindowClass, GetModuleHandleW(nullptr));
}
