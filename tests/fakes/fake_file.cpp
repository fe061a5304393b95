// Fake settings file: files live in a map; handles remember name and mode.
#include <map>

#include "tests/fakes/fake_platform.h"

namespace {

struct OpenFile {
  std::string name;
  bool writable;
};

std::map<FileHandle, OpenFile>& openFiles() {
  static std::map<FileHandle, OpenFile> files;
  return files;
}

FileHandle nextHandle() {
  static FileHandle next = 0x100;
  return ++next;
}

const char* modeName(FileOpenMode mode) {
  switch (mode) {
    case FileOpenMode::ReadWriteShareRead: return "ReadWriteShareRead";
    case FileOpenMode::ReadOnlyShareRead: return "ReadOnlyShareRead";
    case FileOpenMode::ReadOnlyShareReadWrite: return "ReadOnlyShareReadWrite";
  }
  return "?";
}

}  // namespace

FileHandle fileOpenExisting(const char* name, FileOpenMode mode) {
  fake.calls.push_back(std::string("fileOpenExisting ") + name + " " + modeName(mode));
  auto it = fake.files.find(name);
  if (it == fake.files.end() || it->second.isDirectory || it->second.refusedModes.count(mode)) return kNoFile;
  FileHandle h = nextHandle();
  openFiles()[h] = OpenFile{name, mode == FileOpenMode::ReadWriteShareRead};
  return h;
}

FileHandle fileCreate(const char* name) {
  fake.calls.push_back(std::string("fileCreate ") + name);
  auto it = fake.files.find(name);
  if (fake.createRefused || (it != fake.files.end() && it->second.isDirectory)) return kNoFile;
  fake.files[name].content.clear();
  FileHandle h = nextHandle();
  openFiles()[h] = OpenFile{name, true};
  return h;
}

bool fileReadAll(FileHandle file, std::string* content) {
  fake.calls.push_back("fileReadAll");
  auto it = openFiles().find(file);
  if (it == openFiles().end()) return false;
  const FakeFile& f = fake.files[it->second.name];
  if (f.readFails) return false;
  *content = f.content;
  return true;
}

bool fileWriteAll(FileHandle file, const std::string& content) {
  fake.calls.push_back("fileWriteAll");
  auto it = openFiles().find(file);
  if (it == openFiles().end() || !it->second.writable) return false;
  FakeFile& f = fake.files[it->second.name];
  f.content = content;
  ++f.writeCount;
  return true;
}

void fileClose(FileHandle file) {
  fake.calls.push_back("fileClose");
  openFiles().erase(file);
}
