// Fake settings file: files live in a map; handles remember name and mode.
// Writes go over the content from its first byte and leave what stands beyond
// them, as on a disk; only a cut shortens a file. The fake's own bookkeeping
// is kept out of the watched memory: the real file seam asks for none, but for
// the content a read fills.
#include <map>

#include "settings/read_only_file.h"
#include "tests/fakes/fake_memory.h"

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
  NotWatched bookkeeping;
  fake.calls.push_back(std::string("fileOpenExisting ") + name + " " + modeName(mode));
  auto it = fake.files.find(name);
  if (it == fake.files.end() || it->second.isDirectory || it->second.refusedModes.count(mode)) return kNoFile;
  FileHandle h = nextHandle();
  openFiles()[h] = OpenFile{name, mode == FileOpenMode::ReadWriteShareRead};
  return h;
}

FileHandle fileCreate(const char* name) {
  NotWatched bookkeeping;
  fake.calls.push_back(std::string("fileCreate ") + name);
  auto it = fake.files.find(name);
  if (fake.createRefused || (it != fake.files.end() && it->second.isDirectory)) return kNoFile;
  fake.files[name].content.clear();
  FileHandle h = nextHandle();
  openFiles()[h] = OpenFile{name, true};
  return h;
}

bool fileReadAll(FileHandle file, std::string* content) {
  const FakeFile* f = nullptr;
  {
    NotWatched bookkeeping;
    fake.calls.push_back("fileReadAll");
    auto it = openFiles().find(file);
    if (it == openFiles().end()) return false;
    f = &fake.files[it->second.name];
    if (f->readFails) return false;
  }
  *content = f->content;  // what a real read asks for: room for the file's bytes
  return true;
}

bool fileWriteAll(FileHandle file, const char* data, std::size_t length) {
  NotWatched bookkeeping;
  fake.calls.push_back("fileWriteAll");
  auto it = openFiles().find(file);
  if (it == openFiles().end() || !it->second.writable) return false;
  FakeFile& f = fake.files[it->second.name];
  ++f.writeCount;
  const std::size_t fits = length < f.roomBytes ? length : f.roomBytes;
  if (f.content.size() < fits) f.content.resize(fits);
  f.content.replace(0, fits, data, fits);
  return fits == length;
}

bool fileCut(FileHandle file, uint64_t length) {
  NotWatched bookkeeping;
  fake.calls.push_back("fileCut " + std::to_string(length));
  auto it = openFiles().find(file);
  if (it == openFiles().end() || !it->second.writable) return false;
  FakeFile& f = fake.files[it->second.name];
  if (f.cutFailures > 0) {
    --f.cutFailures;
    return false;
  }
  if (length > f.roomBytes) return false;
  f.content.resize(static_cast<std::size_t>(length));
  return true;
}

bool fileFlush(FileHandle file) {
  NotWatched bookkeeping;
  fake.calls.push_back("fileFlush");
  auto it = openFiles().find(file);
  return it != openFiles().end() && it->second.writable;
}

// The tools' read-only reading, over the same files, in the words a POSIX
// system gives.
ReadOnlyFileOutcome readFileReadOnly(const char* path, std::string* content, std::string* reason) {
  const FakeFile* f = nullptr;
  {
    NotWatched bookkeeping;
    fake.calls.push_back(std::string("readFileReadOnly ") + path);
    content->clear();
    auto it = fake.files.find(path);
    if (it == fake.files.end()) {
      *reason = "No such file or directory";
      return ReadOnlyFileOutcome::Missing;
    }
    if (it->second.isDirectory || it->second.readFails) {
      *reason = it->second.isDirectory ? "Is a directory" : "Input/output error";
      return ReadOnlyFileOutcome::Failed;
    }
    f = &it->second;
  }
  *content = f->content;  // what a real read asks for: room for the file's bytes
  return ReadOnlyFileOutcome::Read;
}

void fileClose(FileHandle file) {
  NotWatched bookkeeping;
  fake.calls.push_back("fileClose");
  openFiles().erase(file);
}
