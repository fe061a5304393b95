#pragma once
// Names for the waveform toggles, which carry no text of their own (their
// window text stays empty, so nothing but the picture is drawn): a tooltip
// shows the waveform's name while the mouse rests on a toggle, and screen
// readers get the same name as the toggle's accessible name wherever the
// system can annotate a window's accessible properties.
#include <windows.h>

#include <vector>

#include "ui/win32/control_record.h"

struct IAccPropServices;

// The system's annotation of accessible properties (the dynamic annotation
// of Active Accessibility 2.0), looked up at run time: ole32 is loaded by
// name and the service made through COM, so on a system without it the panel
// runs all the same, without the names. Takes every name back and gives back
// what it took when reset or destroyed.
class AccessibleNames {
 public:
  AccessibleNames() = default;
  ~AccessibleNames() { reset(); }
  AccessibleNames(const AccessibleNames&) = delete;
  AccessibleNames& operator=(const AccessibleNames&) = delete;
  AccessibleNames(AccessibleNames&& other) noexcept;
  AccessibleNames& operator=(AccessibleNames&& other) noexcept;

  // Gives `window` the accessible name `text`; the service is made on first use.
  void name(HWND window, const wchar_t* text);
  void reset();

 private:
  bool start();

  HMODULE ole32_ = nullptr;
  bool comStarted_ = false;
  bool unavailable_ = false;  // tried once, not there: not tried again
  IAccPropServices* service_ = nullptr;
  std::vector<HWND> named_;
};

// The tooltip (owned by `owner`, the toggles' parent) and the accessible
// names (kept by `names`) of the eight waveform toggles among `controls`; the
// last step of buildMainWindow. A name that cannot be given is left out.
void nameWaveformToggles(HWND owner, const ControlRecords& controls, AccessibleNames& names);
