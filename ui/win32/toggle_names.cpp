/*
 * Gives each waveform toggle found among the controls a tooltip and an accessible name, both from
 * one table. nameWaveformToggles walks the table and passes each text to the tooltip window and to
 * AccessibleNames. That class starts COM and makes the annotation service on the first name,
 * remembers the windows it named, and undoes all of it in reset(). The two ways are independent,
 * so either can fail without stopping the other.
 */
#include "ui/win32/toggle_names.h"

#include <commctrl.h>
#include <oleacc.h>

#include <string>
#include <utility>

#include "ui/control_ids.h"
#include "ui/texts.h"
#include "ui/win32/text_1251.h"

namespace {

struct ToggleName {
  int32_t toggle;
  const char* name;  // Windows-1251
};

// Toggle k of a channel stands for waveform k.
constexpr ToggleName kToggleNames[] = {
    {Form1Button1, TEXT_SINE}, {Form1Button2, TEXT_TRIANGLE}, {Form1Button3, TEXT_SAWTOOTH}, {Form1Button4, TEXT_SQUARE},
    {Form2Button1, TEXT_SINE}, {Form2Button2, TEXT_TRIANGLE}, {Form2Button3, TEXT_SAWTOOTH}, {Form2Button4, TEXT_SQUARE},
};

// The service's class and interface and the name property, as the Active
// Accessibility headers give them (written out here, so that no import
// library of oleacc or uuid is linked in).
constexpr GUID kAccPropServicesClass = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kAccPropServicesInterface = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kAccessibleNameProperty = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

using CoInitializeExFunction = HRESULT(WINAPI*)(LPVOID, DWORD);
using CoUninitializeFunction = void(WINAPI*)();
using CoCreateInstanceFunction = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);

// Nothing checks that `Function` matches the export's real signature; a missing export gives
// nullptr.
template <typename Function>
Function ole32Function(HMODULE ole32, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(ole32, name)));
}

void addToolTips(HWND tips, HWND owner, HWND toggle, const std::wstring& text) {
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;  // what every version of the common controls takes
  // TTF_IDISHWND makes uId a window handle, and TTF_SUBCLASS lets the tooltip see that window's
  // mouse messages without the owner relaying them.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;  // the tip follows the mouse over the toggle's own window
  tool.hwnd = owner;
  tool.uId = reinterpret_cast<UINT_PTR>(toggle);
  tool.lpszText = const_cast<wchar_t*>(text.c_str());  // the tooltip keeps a copy
  SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

// The source is left as if newly made, so its destructor neither releases the service nor ends COM
// a second time.
AccessibleNames::AccessibleNames(AccessibleNames&& other) noexcept
    : ole32_(std::exchange(other.ole32_, nullptr)),
      comStarted_(std::exchange(other.comStarted_, false)),
      unavailable_(std::exchange(other.unavailable_, false)),
      service_(std::exchange(other.service_, nullptr)),
      named_(std::move(other.named_)) {}

AccessibleNames& AccessibleNames::operator=(AccessibleNames&& other) noexcept {
  if (this != &other) {
    // What this object holds is given back first; overwriting the members would leak the service,
    // the COM start and the library.
    reset();
    ole32_ = std::exchange(other.ole32_, nullptr);
    comStarted_ = std::exchange(other.comStarted_, false);
    unavailable_ = std::exchange(other.unavailable_, false);
    service_ = std::exchange(other.service_, nullptr);
    named_ = std::move(other.named_);
  }
  return *this;
}

bool AccessibleNames::start() {
  if (service_ != nullptr) return true;
  if (unavailable_) return false;
  // Set before the attempt, so that a failed load of ole32.dll is not repeated for every toggle.
  unavailable_ = true;
  ole32_ = LoadLibraryW(L"ole32.dll");
  if (ole32_ == nullptr) return false;
  const auto initialise = ole32Function<CoInitializeExFunction>(ole32_, "CoInitializeEx");
  const auto create = ole32Function<CoCreateInstanceFunction>(ole32_, "CoCreateInstance");
  if (initialise == nullptr || create == nullptr || ole32Function<CoUninitializeFunction>(ole32_, "CoUninitialize") == nullptr) {
    reset();
    return false;
  }
  // S_FALSE: COM was started on this thread already; it is ended as often as started.
  comStarted_ = SUCCEEDED(initialise(nullptr, COINIT_APARTMENTTHREADED));
  void* service = nullptr;
  if (FAILED(create(kAccPropServicesClass, nullptr, CLSCTX_INPROC_SERVER, kAccPropServicesInterface, &service)) ||
      service == nullptr) {
    reset();
    // Set once more because reset() has just cleared it.
    unavailable_ = true;
    return false;
  }
  service_ = static_cast<IAccPropServices*>(service);
  unavailable_ = false;
  return true;
}

void AccessibleNames::name(HWND window, const wchar_t* text) {
  if (window == nullptr || !start()) return;
  // Only windows that really took the name are remembered, so reset() clears no others.
  if (SUCCEEDED(service_->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                         kAccessibleNameProperty, text)))
    named_.push_back(window);
}

// The order matters: names are cleared while the service lives, the service is released before COM
// ends, and ole32 is unloaded last because CoUninitialize is called from it. COM is counted per
// thread, so this belongs on the thread that gave the first name.
void AccessibleNames::reset() {
  if (service_ != nullptr) {
    MSAAPROPID property = kAccessibleNameProperty;
    for (HWND window : named_)
      service_->ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &property, 1);
    service_->Release();
    service_ = nullptr;
  }
  named_.clear();
  // Only a successful start is balanced; if CoInitializeEx refused, there is no start of ours to
  // end.
  if (comStarted_) ole32Function<CoUninitializeFunction>(ole32_, "CoUninitialize")();
  comStarted_ = false;
  if (ole32_ != nullptr) FreeLibrary(ole32_);
  ole32_ = nullptr;
  unavailable_ = false;
}

void nameWaveformToggles(HWND owner, const ControlRecords& controls, AccessibleNames& names) {
  if (owner == nullptr) return;
  const HWND tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);  // owned: goes with the window
  for (const ToggleName& row : kToggleNames) {
    const ControlRecord* toggle = findControl(controls, row.toggle);
    if (toggle == nullptr) continue;
    // `text` lives until the end of this pass, long enough for both calls below.
    const std::wstring text = wideFrom1251(row.name);
    if (tips != nullptr) addToolTips(tips, owner, toggle->window, text);
    names.name(toggle->window, text.c_str());
  }
}
