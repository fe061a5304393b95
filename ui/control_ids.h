#pragma once
// Fixed numbers of the window, its controls, fonts and pictures.

enum ControlId : int {
  FreqEdit1 = 0,
  FreqLabel1 = 1,
  SetButton1 = 2,
  OnButton1 = 3,
  GenFrame1 = 4,
  Form1Button1 = 5,
  Form1Button2 = 6,
  Form1Button3 = 7,
  Form1Button4 = 8,
  GenFrame2 = 9,
  OnButton2 = 10,
  FreqLabel2 = 11,
  FreqEdit2 = 12,
  SetButton2 = 13,
  Form2Button1 = 14,
  Form2Button2 = 15,
  Form2Button3 = 16,
  Form2Button4 = 17,
  LogoImage = 19,
};

enum FontId : int { LargeFont = 1, SmallFont = 2 };

// Pictures 0-7: waveform toggles while up (grey); 8: logo; 10-17: while down (red).
constexpr int kLogoPicture = 8;
