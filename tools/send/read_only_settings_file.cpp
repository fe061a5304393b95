// The settings file seam of the sender: the store may open the file only in
// its read-only way, and nothing it does reaches the disk. For a missing file
// in the default place, a "created" file lives in memory alone, so that the
// panel's loading fills in its defaults exactly as on a first start.
#include "settings/settings_array.h"
#include "settings/settings_file.h"
#include "tools/send/read_only_file.h"
#include "tools/send/settings_reading.h"

namespace {

std::string chosenPath = "wavedesk.ini";
bool missingMeansDefaults = true;
bool fileWasMissing = false;

// Never a real handle: handles are pointers or descriptor + 1, both small
// positive numbers.
constexpr FileHandle kFileInMemory = -2;

}  // namespace

void chooseSettingsFile(const std::string& path, bool defaultsWhenMissing) {
  chosenPath = path;
  missingMeansDefaults = defaultsWhenMissing;
  fileWasMissing = false;
}

bool settingsFileWasMissing() { return fileWasMissing; }

FileHandle fileOpenExisting(const char*, FileOpenMode mode) {
  // Only the last of the store's three ways is read-only with others allowed
  // to write; the store reaches it after the two others fail.
  if (mode != FileOpenMode::ReadOnlyShareReadWrite) return kNoFile;
  return openForReadingOnly(chosenPath);
}

FileHandle fileCreate(const char*) {
  if (!missingMeansDefaults || !nothingAt(chosenPath)) return kNoFile;
  fileWasMissing = true;
  return kFileInMemory;
}

bool fileReadAll(FileHandle file, SettingsArray<char>* content) {
  if (file == kFileInMemory) {
    content->resize(0);
    return true;
  }
  return readWholeFile(file, content);
}

bool fileWriteAll(FileHandle, const char*, std::size_t) { return false; }
bool fileCut(FileHandle, uint64_t) { return false; }

void fileClose(FileHandle file) {
  if (file != kFileInMemory) closeReadFile(file);
}
