#pragma once
// The main window and its controls as data: what buildMainWindow makes, in
// the order it makes them.
#include <windows.h>

#include <cstdint>

#include "ui/colours.h"
#include "ui/control_ids.h"
#include "ui/texts.h"
#include "ui/view.h"

// The window. Every distance here is for a display of 96 pixels per inch;
// buildMainWindow scales them by the pixels per inch of the window's monitor,
// and a change of that scale scales them again.
constexpr DWORD kMainWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr DWORD kMainWindowExStyle = 0;
constexpr int kMainWindowX = 260;  // outer top-left corner on the screen
constexpr int kMainWindowY = 201;
constexpr int kMainClientWidth = 450;
constexpr int kMainClientHeight = 292;

enum class ControlKind { Frame, Caption, DigitField, PushButton, ToggleButton, PictureToggle, PictureDisplay };

// The window class and styles of a kind of control (WS_CHILD | WS_VISIBLE
// come on top of `style`).
struct ControlForm {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
};

constexpr ControlForm controlForm(ControlKind kind) {
  switch (kind) {
    case ControlKind::Frame:
      return {L"Button", BS_GROUPBOX, 0};
    case ControlKind::Caption:
      return {L"Static", SS_LEFT, 0};
    case ControlKind::DigitField:
      return {L"Edit", ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::PushButton:
      return {L"Button", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::ToggleButton:
    case ControlKind::PictureToggle:
      return {L"Button", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, 0};
    case ControlKind::PictureDisplay:
      // SS_BITMAP: the control shows the bitmap handed over with STM_SETIMAGE.
      return {L"Static", SS_NOTIFY | SS_BITMAP, 0};
  }
  return {L"Static", 0, 0};
}

constexpr int kNoFont = 0;
constexpr int kDefaultGuiFont = -1;  // the panel's own copy of the system's DEFAULT_GUI_FONT, at the layout's scale
constexpr int kNoPicture = -1;

struct ControlRow {
  int32_t id;
  ControlKind kind;
  int x, y, width, height;  // in the window's client area at 96 DPI (scaled when made)
  const char* caption;      // Windows-1251
  int font;                 // LargeFont, SmallFont, kDefaultGuiFont or kNoFont
  int normalPicture;        // picture toggles: while up; picture display: its picture
  int pressedPicture;       // picture toggles: while down or held
};

constexpr ControlRow kControlLayout[] = {
    {FreqEdit1, ControlKind::DigitField, 225, 50, 120, 30, "", LargeFont, kNoPicture, kNoPicture},
    {FreqLabel1, ControlKind::Caption, 100, 55, 120, 30, TEXT_FREQUENCY_HZ, LargeFont, kNoPicture, kNoPicture},
    {SetButton1, ControlKind::PushButton, 350, 50, 80, 30, TEXT_SET, kDefaultGuiFont, kNoPicture, kNoPicture},
    {OnButton1, ControlKind::ToggleButton, 20, 50, 65, 35, TEXT_ON, SmallFont, kNoPicture, kNoPicture},
    {GenFrame1, ControlKind::Frame, 10, 10, 430, 125, TEXT_GENERATOR_1, LargeFont, kNoPicture, kNoPicture},
    {Form1Button1, ControlKind::PictureToggle, 100, 90, 29, 30, "", kNoFont, 0, 10},
    {Form1Button2, ControlKind::PictureToggle, 130, 90, 29, 30, "", kNoFont, 1, 11},
    {Form1Button3, ControlKind::PictureToggle, 160, 90, 29, 30, "", kNoFont, 2, 12},
    {Form1Button4, ControlKind::PictureToggle, 190, 90, 29, 30, "", kNoFont, 3, 13},
    {GenFrame2, ControlKind::Frame, 10, 140, 430, 125, TEXT_GENERATOR_2, LargeFont, kNoPicture, kNoPicture},
    {OnButton2, ControlKind::ToggleButton, 20, 180, 65, 35, TEXT_ON, SmallFont, kNoPicture, kNoPicture},
    {FreqLabel2, ControlKind::Caption, 100, 185, 120, 30, TEXT_FREQUENCY_HZ, LargeFont, kNoPicture, kNoPicture},
    {FreqEdit2, ControlKind::DigitField, 225, 180, 120, 30, "", LargeFont, kNoPicture, kNoPicture},
    {SetButton2, ControlKind::PushButton, 350, 180, 80, 30, TEXT_SET, kDefaultGuiFont, kNoPicture, kNoPicture},
    {Form2Button1, ControlKind::PictureToggle, 100, 220, 29, 30, "", kNoFont, 4, 14},
    {Form2Button2, ControlKind::PictureToggle, 130, 220, 29, 30, "", kNoFont, 5, 15},
    {Form2Button3, ControlKind::PictureToggle, 160, 220, 29, 30, "", kNoFont, 6, 16},
    {Form2Button4, ControlKind::PictureToggle, 190, 220, 29, 30, "", kNoFont, 7, 17},
    {LogoImage, ControlKind::PictureDisplay, 10, 270, 81, 18, "", kNoFont, kLogoPicture, kNoPicture},
};

// Control numbers run from 0 to 19 (18 is unused).
constexpr int kControlSlots = 20;
