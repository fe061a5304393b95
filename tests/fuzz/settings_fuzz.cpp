// Arbitrary bytes as wavedesk.ini, through the real store over the fake file
// seam: open, read the nine keys, write some of them, flush, then open what
// was written back and check what the format promises of a rewrite:
// - a run without writes leaves the file alone;
// - every key written reads back with its value (trimmed, and in a file with
//   a mark as the same 8-bit bytes), every other key as it read before;
// - the rewrite is exactly the file's items in order, with the written
//   entries changed or inserted where a write puts them, in the tidy form
//   ("key = value", "; text", "[name]", CR LF), and reads back as those items;
// - a second rewrite changes nothing but the leading blanks of written values;
// - a file open for reading only is never written, nor one that could not
//   be read;
// - a UTF-16 file's characters are read as a plain decoder reads them.
// The writes, the file's condition and whether its bytes are taken as they
// are or as UTF-16 are picked from a hash of the input, so that every input
// has its own.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "settings/settings_store.h"
#include "settings/settings_text.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fuzz/settings_model.h"

namespace {

constexpr char kFileName[] = "wavedesk.ini";
constexpr const char* kKeys[9] = {"Port",   "BaudRate", "GenFreq", "CurFreq1", "CurFreq2",
                                  "Cycle",  "Form1",    "Form2",   "AccumLen"};
// A default no stored value can equal: a value ends at the first line break.
constexpr char kAbsent[] = "\n";

const std::string* currentInput = nullptr;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "settings_fuzz: %s\n  input: %s\n", what.c_str(), escaped(*currentInput, 400).c_str());
  std::abort();
}

void check(bool holds, const std::string& what) {
  if (!holds) fail(what);
}

struct Random {
  uint64_t state;
  uint64_t next() {  // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

uint64_t hashOf(const std::string& bytes) {  // FNV-1a
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

struct Write {
  std::size_t key;       // index into kKeys
  std::string spelling;  // the key as passed: letter case varies
  std::string value;
};

std::string spelled(const char* key, unsigned how) {
  std::string s = key;
  for (char& c : s) {
    if (how == 1 && c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (how == 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return s;
}

// A value text: what the program writes, or bytes taken from the input
// (8-bit, NUL, "=", ";", "[" and blanks included). Never CR or LF: the format
// has no escapes, so a value holding a line break cannot read back.
std::string valueText(Random& r, const std::string& input) {
  std::string v;
  switch (r.below(6)) {
    case 0: return formatNumber(static_cast<int32_t>(r.next()));
    case 1: return std::string(1, static_cast<char>('1' + r.below(4)));
    case 2:
      if (!input.empty()) {
        const std::size_t from = r.below(static_cast<unsigned>(input.size()));
        v = input.substr(from, r.below(48));
      }
      break;
    case 3:
      for (unsigned n = r.below(16); n > 0; --n) v.push_back(static_cast<char>(0x80 + r.below(0x80)));
      break;
    case 4: return {};
    default: {
      const char* blanks[] = {"", " ", "\t", " \t "};
      v = std::string(blanks[r.below(4)]) + formatNumber(static_cast<int32_t>(r.next() % 100000)) + blanks[r.below(4)];
      break;
    }
  }
  std::string clean;
  for (char c : v) {
    if (c != '\r' && c != '\n') clean.push_back(c);
  }
  return clean;
}

// How the file can be opened: mostly for writing; sometimes another program
// holds it for writing, so that only a read-only open works; rarely it opens
// but cannot be read, and the store runs on the defaults.
enum class FileCondition { Writable, ReadOnly, Unreadable };

// What the file holds: the input as it is; or a UTF-16 file (little or big
// endian) of the input's bytes, each as the character of its number, so that
// its lines and keys stay what they were; or the input's bytes after a
// UTF-16 mark, any code units at all.
enum class FileForm { AsItIs, WidenedLE, WidenedBE, AfterMarkLE, AfterMarkBE };

struct Plan {
  FileCondition condition = FileCondition::Writable;
  FileForm form = FileForm::AsItIs;
  std::vector<Write> writes;
};

Plan plannedRun(const std::string& input) {
  Random r{hashOf(input)};
  Plan plan;
  const unsigned condition = r.below(32);
  plan.condition = condition == 0 ? FileCondition::Unreadable
                   : condition < 4 ? FileCondition::ReadOnly : FileCondition::Writable;
  const FileForm forms[] = {FileForm::WidenedLE, FileForm::WidenedBE, FileForm::AfterMarkLE, FileForm::AfterMarkBE};
  const unsigned form = r.below(8);
  plan.form = form < 4 ? forms[form] : FileForm::AsItIs;
  if (r.below(8) == 0) return plan;  // a run without any write
  for (unsigned n = 1 + r.below(6); n > 0; --n) {
    const std::size_t key = r.below(9);
    const unsigned how = r.below(4);  // mostly as the program spells it
    plan.writes.push_back(Write{key, spelled(kKeys[key], how < 2 ? 0 : how - 1), valueText(r, input)});
  }
  return plan;
}

std::string fileFor(const std::string& input, FileForm form) {
  const bool little = form == FileForm::WidenedLE || form == FileForm::AfterMarkLE;
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  switch (form) {
    case FileForm::AsItIs: return input;
    case FileForm::WidenedLE:
    case FileForm::WidenedBE:
      for (char c : input) out += little ? std::string{c, '\0'} : std::string{'\0', c};
      return out;
    case FileForm::AfterMarkLE:
    case FileForm::AfterMarkBE: return out + input;
  }
  return input;
}

bool isUtf16(SettingsEncoding encoding) {
  return encoding == SettingsEncoding::Utf16LE || encoding == SettingsEncoding::Utf16BE;
}

using Readings = std::array<std::string, 9>;

Readings readNine() {
  Readings out;
  for (std::size_t i = 0; i < 9; ++i) out[i] = readSetting(kKeys[i], kAbsent);
  return out;
}

std::string shown(const std::string& reading) { return reading == kAbsent ? "(absent)" : "\"" + escaped(reading) + "\""; }

// Written keys read their last value trimmed; the others as `before`.
void checkReadings(const char* when, const Readings& got, const Readings& before,
                   const std::array<std::optional<std::string>, 9>& written) {
  for (std::size_t i = 0; i < 9; ++i) {
    const std::string& expected = written[i] ? *written[i] : before[i];
    check(got[i] == expected, std::string(when) + ": " + kKeys[i] + " reads " + shown(got[i]) + ", expected " +
                                  shown(expected) + (written[i] ? " (written)" : " (not written)"));
  }
}

std::string describe(const ModelItem& item) {
  const char* kinds[] = {"entry", "comment", "group"};
  return std::string(kinds[static_cast<int>(item.kind)]) + " <" + escaped(item.text) + ">" +
         (item.kind == SettingsItemKind::Entry ? " = <" + escaped(item.value) + ">" : "");
}

void checkItems(const std::vector<ModelItem>& got, const std::vector<ModelItem>& expected) {
  for (std::size_t i = 0; i < got.size() || i < expected.size(); ++i) {
    if (i < got.size() && i < expected.size() && got[i] == expected[i]) continue;
    fail("rewritten file, item " + std::to_string(i) + ": " +
         (i < got.size() ? describe(got[i]) : "(none)") + ", expected " +
         (i < expected.size() ? describe(expected[i]) : "(none)"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  currentInput = &bytes;
  const Plan plan = plannedRun(bytes);
  const std::string input = fileFor(bytes, plan.form);
  resetFakePlatform();
  FakeFile& file = fake.files[kFileName];
  file.content = input;
  if (plan.condition == FileCondition::ReadOnly) file.refusedModes = {FileOpenMode::ReadWriteShareRead};
  file.readFails = plan.condition == FileCondition::Unreadable;

  const SettingsText original = parseSettingsText(input);
  if (isUtf16(original.encoding)) {
    check(original.utf16Text == modelUtf8FromUtf16(input.substr(2), original.encoding),
          "UTF-16 file read as " + escaped(original.utf16Text));
  }

  check(openSettingsFile(kFileName), "openSettingsFile failed");
  const Readings before = readNine();
  for (std::size_t i = 0; i < 9; ++i) {
    if (plan.condition == FileCondition::Unreadable) {
      check(before[i] == kAbsent, std::string("an unreadable file gives a value for ") + kKeys[i]);
    }
    check(readSetting(spelled(kKeys[i], 1).c_str(), kAbsent) == before[i], std::string("lower-case ") + kKeys[i]);
  }

  const std::vector<ModelItem> originalItems = modelItems(original);
  std::vector<ModelItem> expectedItems = originalItems;
  std::array<std::optional<std::string>, 9> written;
  for (const Write& w : plan.writes) {
    writeSetting(w.spelling.c_str(), w.value);
    written[w.key] = trimBlanks(w.value);
    modelWrite(&expectedItems, w.spelling,
               original.encoding == SettingsEncoding::EightBit ? w.value : utf8FromLatin1(w.value));
  }
  checkReadings("in the store", readNine(), before, written);
  flushSettings();

  if (plan.writes.empty() || plan.condition != FileCondition::Writable) {
    check(file.writeCount == 0 && file.content == input, "the file was rewritten by a run without writes, "
                                                         "or although it was open for reading only");
    return 0;
  }
  check(file.writeCount == 1, "the file was written " + std::to_string(file.writeCount) + " times");
  const std::string rewritten = file.content;
  const std::string expectedBytes = modelFile(expectedItems, original.encoding);
  check(rewritten == expectedBytes, "rewritten file: " + escaped(rewritten) + ", expected " + escaped(expectedBytes));

  // Tidying drops leading blanks and empty lines: an 8-bit file whose first
  // entry's key begins with the bytes of a byte-order mark (EF BB BF, FF FE
  // or FE FF) is written back beginning with them, and so reads as a UTF-8 or
  // UTF-16 file from then on. Its bytes are as above; what it reads back as
  // is another matter.
  if (original.encoding == SettingsEncoding::EightBit) {
    for (const std::string mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
      if (rewritten.compare(0, mark.size(), mark) != 0) continue;
      check(!originalItems.empty() && originalItems[0].kind == SettingsItemKind::Entry &&
                originalItems[0].text.compare(0, mark.size(), mark) == 0,
            "an 8-bit file was written back with a byte-order mark");
      return 0;
    }
  }

  const SettingsText again = parseSettingsText(rewritten);
  check(again.encoding == original.encoding, "the rewrite changed the file's encoding");
  const std::vector<ModelItem> reread = modelReread(expectedItems);
  checkItems(modelItems(again), reread);
  const std::string second = serialiseSettingsText(again);
  check(second == modelFile(reread, original.encoding), "a second rewrite gives " + escaped(second));

  check(openSettingsFile(kFileName), "openSettingsFile failed on the rewritten file");
  checkReadings("after the rewrite", readNine(), before, written);
  flushSettings();
  check(file.writeCount == 1 && file.content == rewritten, "reading the rewritten file changed it");
  return 0;
}
