#pragma once
// How a key's text becomes its field in AppState, the same for the panel's
// start-up and for the tools that read its file.
#include <cstddef>

#include "settings/settings_keys.h"

// Port's text becomes PortName as it stands (see PortNameText); every other
// key's text is read as a lenient number and its low 32 bits kept.
void putSettingField(SettingKey id, const char* text, std::size_t length);
