#include "settings/settings_store.h"

#include <utility>

#include "settings/settings_file.h"
#include "settings/settings_memory.h"
#include "settings/settings_text.h"

namespace {

// The one settings store of the program, from loadSettings to endProgram.
struct SettingsStore {
  FileHandle file = kNoFile;  // kNoFile while closed
  bool readOnly = false;      // opened in one of the read-only ways, or unreadable: never written back
  bool modified = false;      // a value was written since the file was opened
  bool writeLost = false;     // a write could not be held in memory: the file is left as it was
  SettingsText text;          // the file's bytes and lines as read, and the writes; its encoding is the file's
};

SettingsStore settingsStore;

// The file is there but its content cannot be taken in (or no longer held):
// run on the defaults and never write back, so that the file is not
// overwritten with a store that lacks what it holds.
void treatAsUnreadable() {
  settingsStore.text = SettingsText{};
  settingsStore.readOnly = true;
}

bool writeWhole(FileHandle file, const std::string& bytes) {
  return fileWriteAll(file, bytes.data(), bytes.size()) && fileCut(file, bytes.size());
}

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
    bool read = false;
    const bool held = withMemory([file, &read] {
      std::string content;
      read = fileReadAll(file, &content);
      if (read) settingsStore.text = parseSettingsText(std::move(content));
    });
    if (!held || !read) treatAsUnreadable();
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

bool readSettingInto(const char* key, const char* defaultText, std::string* value) {
  bool found = false;
  bool held = true;
  if (settingsStore.file != kNoFile) {
    held = withMemory([key, value, &found] { found = lookupSetting(settingsStore.text, key, value); });
    if (!held) treatAsUnreadable();
  }
  if (!found) withMemory([value, defaultText] { value->assign(defaultText); });
  return held;
}

std::string readSetting(const char* key, const char* defaultText) {
  std::string value;
  readSettingInto(key, defaultText, &value);
  return value;
}

void writeSetting(const char* key, const std::string& value) {
  if (settingsStore.file == kNoFile) return;
  if (!withMemory([key, &value] { assignSetting(&settingsStore.text, key, value); })) settingsStore.writeLost = true;
  settingsStore.modified = true;  // also when the value is the one already there
}

void flushSettings() {
  if (settingsStore.file == kNoFile) return;
  if (settingsStore.modified && !settingsStore.readOnly && !settingsStore.writeLost) {
    // Errors are not reported. The new content is made whole in memory before
    // the file is touched, so that a lack of memory leaves the file as it was.
    std::string content;
    if (withMemory([&content] { content = serialiseSettingsText(settingsStore.text); })) {
      if (!writeWhole(settingsStore.file, content)) {
        // A full disk or a failing device stopped the rewrite part-way. A cut
        // file would be read differently at the next start (a cut GenFreq is a
        // smaller number), so put the bytes read at start-up back: the file
        // holds either its whole new content or its whole old content. Cutting
        // first gives back the room the longer new content took.
        const std::string& original = settingsStore.text.fileBytes;
        fileCut(settingsStore.file, original.size());
        writeWhole(settingsStore.file, original);
      }
      // Onto the disk before the file is closed: a power cut soon after the
      // panel ends then finds the new bytes, not the old length or zeros.
      fileFlush(settingsStore.file);
    }
  }
  fileClose(settingsStore.file);
  settingsStore = SettingsStore{};
}
