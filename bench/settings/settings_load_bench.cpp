// How fast a large wavedesk.ini loads: parse plus the nine reads of start-up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/settings/settings_bench_file.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "settings/settings_text.h"
#include "tests/fakes/fake_platform.h"

#ifdef WAVEDESK_BENCH_INIH
#include <ini.h>
#include <strings.h>
#endif

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// One file per size, made once and shared by every benchmark.
const std::string& benchFile(std::size_t bytes) {
  static std::map<std::size_t, std::string> files;
  std::string& file = files[bytes];
  if (file.empty()) file = makeBenchSettingsFile(bytes, false);
  return file;
}

// The same file on disk (in the page cache once written), removed at exit.
struct BenchFilesOnDisk {
  std::map<std::size_t, std::string> paths;
  ~BenchFilesOnDisk() {
    for (const auto& entry : paths) std::remove(entry.second.c_str());
  }
};

std::string benchPath(std::size_t bytes) {
  static BenchFilesOnDisk onDisk;
  std::string& path = onDisk.paths[bytes];
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() / ("wavedesk-bench-" + std::to_string(bytes) + ".ini")).string();
    writeWholeFile(path, benchFile(bytes));
  }
  return path;
}

void readNineKeys(const SettingsText& text) {
  for (const SettingDefault& setting : kSettingDefaults) {
    std::string value;
    benchmark::DoNotOptimize(lookupSetting(text, setting.key, &value));
    benchmark::DoNotOptimize(value);
  }
}

// The store as the program uses it, over the fake file: opening copies the
// file's bytes as a read from disk would, then the nine reads and the close.
void BM_LoadThroughStore(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * kMiB;
  resetFakePlatform();
  fake.files["bench.ini"].content = benchFile(bytes);
  for (auto _ : state) {
    fake.calls.clear();
    if (!openSettingsFile("bench.ini")) state.SkipWithError("open failed");
    for (const SettingDefault& setting : kSettingDefaults) benchmark::DoNotOptimize(readSetting(setting.key, ""));
    flushSettings();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// The text layer alone: parse and the nine reads (the copy of the input is
// made outside the timing).
void BM_ParseOnly(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * kMiB;
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = benchFile(bytes);
    SettingsText text;
    state.ResumeTiming();
    text = parseSettingsText(std::move(copy));
    readNineKeys(text);
    state.PauseTiming();
    text = SettingsText{};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// A real load: the file read from disk with plain C++ I/O, parsed, and the
// nine keys read.
void BM_LoadFromDisk(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * kMiB;
  const std::string path = benchPath(bytes);
  for (auto _ : state) {
    std::string content;
    if (!readWholeFile(path, &content)) state.SkipWithError("read failed");
    const SettingsText text = parseSettingsText(std::move(content));
    readNineKeys(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

#ifdef WAVEDESK_BENCH_INIH
// For comparison: inih over the same file, keeping the nine keys' values.
struct InihNine {
  std::string values[kSettingCount];
};

int inihKeepNine(void* user, const char* section, const char* name, const char* value) {
  if (section[0] != '\0') return 1;  // the top section only, as the store reads
  InihNine* nine = static_cast<InihNine*>(user);
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (strcasecmp(name, kSettingDefaults[i].key) == 0) {
      if (nine->values[i].empty()) nine->values[i] = value;
      break;
    }
  }
  return 1;
}

void BM_InihFromDisk(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * kMiB;
  const std::string path = benchPath(bytes);
  for (auto _ : state) {
    InihNine nine;
    benchmark::DoNotOptimize(ini_parse(path.c_str(), inihKeepNine, &nine));
    benchmark::DoNotOptimize(nine);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_InihFromString(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * kMiB;
  const std::string& file = benchFile(bytes);
  for (auto _ : state) {
    InihNine nine;
    benchmark::DoNotOptimize(ini_parse_string(file.c_str(), inihKeepNine, &nine));
    benchmark::DoNotOptimize(nine);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_InihFromDisk)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InihFromString)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// Argument: the file size in MiB (10 shows the growth between the two sizes
// asked about, 1 and 100).
BENCHMARK(BM_LoadThroughStore)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnly)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromDisk)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
