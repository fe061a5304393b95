#include "settings/settings_store.h"

#include <utility>

#include "settings/settings_file.h"
#include "settings/settings_text.h"

namespace {

// The one settings store of the program, from loadSettings to endProgram.
struct SettingsStore {
  FileHandle file = kNoFile;  // kNoFile while closed
  bool readOnly = false;      // opened in one of the read-only ways: never written back
  bool modified = false;      // a value was written since the file was opened
  SettingsText text;          // the file's items; its UTF-8 flag says how to write it back
};

SettingsStore settingsStore;

}  // namespace

bool openSettingsFile(const char* name) {
  flushSettings();
  const FileOpenMode modes[] = {FileOpenMode::ReadWriteShareRead, FileOpenMode::ReadOnlyShareRead,
                                FileOpenMode::ReadOnlyShareReadWrite};
  for (FileOpenMode mode : modes) {
    const FileHandle file = fileOpenExisting(name, mode);
    if (file == kNoFile) continue;
    settingsStore.file = file;
    settingsStore.readOnly = mode != FileOpenMode::ReadWriteShareRead;
    std::string content;
    if (!fileReadAll(file, &content) || !parseSettingsText(std::move(content), &settingsStore.text)) {
      // The file is there but its content could not be taken in: run on the
      // defaults and never write back, so that the file is not overwritten
      // with a store that lacks what it holds.
      settingsStore.text = SettingsText{};
      settingsStore.readOnly = true;
    }
    return true;
  }
  return false;
}

bool createSettingsFile(const char* name) {
  flushSettings();
  const FileHandle file = fileCreate(name);
  if (file == kNoFile) return false;
  settingsStore.file = file;
  return true;
}

std::string readSetting(const char* key, const char* defaultText) {
  std::string value;
  if (settingsStore.file != kNoFile && lookupSetting(settingsStore.text, key, &value)) return value;
  return defaultText;
}

void writeSetting(const char* key, const std::string& value) {
  if (settingsStore.file == kNoFile) return;
  assignSetting(&settingsStore.text, key, value);
  settingsStore.modified = true;  // also when the value is the one already there
}

void flushSettings() {
  if (settingsStore.file == kNoFile) return;
  if (settingsStore.modified && !settingsStore.readOnly) {
    fileWriteAll(settingsStore.file, serialiseSettingsText(settingsStore.text));  // errors are not reported
  }
  fileClose(settingsStore.file);
  settingsStore = SettingsStore{};
}
