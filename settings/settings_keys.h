#pragma once
// The nine keys of wavedesk.ini with their default texts, in the order in
// which a new file gets them. The panel, the virtual generator and the
// benchmark all take the keys and defaults from here.
#include <cstddef>

// The file's name: the panel keeps it in its current folder; the sender
// looks for it there and in the panel's home.
inline constexpr char kSettingsFileName[] = "wavedesk.ini";

enum class SettingKey { Port, BaudRate, GenFreq, CurFreq1, CurFreq2, Cycle, Form1, Form2, AccumLen };

struct SettingDefault {
  SettingKey id;
  const char* key;          // as it is written into the file
  const char* defaultText;  // Port alone is text; every other value is a number
};

inline constexpr SettingDefault kSettingDefaults[] = {
    {SettingKey::Port, "Port", "COM1"},
    {SettingKey::BaudRate, "BaudRate", "9600"},
    {SettingKey::GenFreq, "GenFreq", "20000000"},
    {SettingKey::CurFreq1, "CurFreq1", "1000"},
    {SettingKey::CurFreq2, "CurFreq2", "2000"},
    {SettingKey::Cycle, "Cycle", "10"},
    {SettingKey::Form1, "Form1", "1"},
    {SettingKey::Form2, "Form2", "1"},
    {SettingKey::AccumLen, "AccumLen", "32"},
};
inline constexpr std::size_t kSettingCount = sizeof kSettingDefaults / sizeof kSettingDefaults[0];

constexpr const SettingDefault& settingDefault(SettingKey id) { return kSettingDefaults[static_cast<std::size_t>(id)]; }
constexpr const char* settingKey(SettingKey id) { return settingDefault(id).key; }
constexpr const char* settingDefaultText(SettingKey id) { return settingDefault(id).defaultText; }

// The table is indexed by SettingKey: each row must stand at its key's place.
constexpr bool settingRowsInKeyOrder() {
  for (std::size_t i = 0; i < kSettingCount; ++i)
    if (static_cast<std::size_t>(kSettingDefaults[i].id) != i) return false;
  return true;
}
static_assert(settingRowsInKeyOrder(), "kSettingDefaults rows out of SettingKey order");
