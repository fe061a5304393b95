#include "settings/settings_fields.h"

#include "base/app_state.h"
#include "base/numbers.h"

namespace {

// The field each key fills. Port alone is text (no number field).
int32_t* numberField(SettingKey id) {
  switch (id) {
    case SettingKey::Port: return nullptr;
    case SettingKey::BaudRate: return &appState.BaudRate;
    case SettingKey::GenFreq: return &appState.GenFreq;
    case SettingKey::CurFreq1: return &appState.Channel1.Freq;
    case SettingKey::CurFreq2: return &appState.Channel2.Freq;
    case SettingKey::Cycle: return &appState.Cycle;
    case SettingKey::Form1: return &appState.Channel1.Form;
    case SettingKey::Form2: return &appState.Channel2.Form;
    case SettingKey::AccumLen: return &appState.AccumLen;
  }
  return nullptr;
}

}  // namespace

void putSettingField(SettingKey id, const char* text, std::size_t length) {
  if (int32_t* field = numberField(id)) {
    *field = low32(parseNumber(text, length));
    return;
  }
  // PortName is the value as read (without blanks at either end), up to a
  // NUL, where a name for the system's functions ends. A longer value than
  // PortName holds keeps its first characters and is marked, so that it is
  // never cut into another name.
  std::size_t used = 0;
  while (used < length && text[used] != '\0') ++used;
  PortNameText& name = appState.PortName;
  name.tooLong = used > kPortNameMaxLength;
  if (name.tooLong) used = kPortNameMaxLength;
  for (std::size_t i = 0; i < sizeof name.text; ++i) name.text[i] = i < used ? text[i] : '\0';
}
