// Preference file benchmarks: opening and flushing a store of many entries,
// to show both grow linearly (opening once looked keys up one by one, which
// made 100,000 entries take 8 s).
//
//   Prefs_Open/<entries>    reading and checking a file of that many entries
//   Prefs_Flush/<entries>   writing it again after one change
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/preferences.h"

namespace {

// A store of `n` mixed entries, written once, in a folder of its own.
struct PrefsFile {
    std::filesystem::path path;
    eng::Log log;

    explicit PrefsFile(int64_t n) {
        path = std::filesystem::temp_directory_path() /
               ("primeval-prefs-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".json");
        log.SetEcho(false);
        eng::Preferences prefs(log, path);
        for (int64_t i = 0; i < n; ++i) {
            const std::string key = "Key" + std::to_string(i * 7919 % n);  // not in key order
            switch (i % 3) {
                case 0: prefs.SetInt(key, static_cast<int32_t>(i)); break;
                case 1: prefs.SetFloat(key, static_cast<float>(i) * 0.25f); break;
                default: prefs.SetString(key, "value " + std::to_string(i)); break;
            }
        }
        prefs.Flush();
    }
    ~PrefsFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

void Prefs_Open(benchmark::State& state) {
    PrefsFile file(state.range(0));
    for (auto _ : state) {
        eng::Preferences prefs(file.log, file.path);
        benchmark::DoNotOptimize(prefs.Count());
    }
}
BENCHMARK(Prefs_Open)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void Prefs_Flush(benchmark::State& state) {
    PrefsFile file(state.range(0));
    eng::Preferences prefs(file.log, file.path);
    int32_t n = 0;
    for (auto _ : state) {
        prefs.SetInt("Coins", ++n);
        benchmark::DoNotOptimize(prefs.Flush());
    }
}
BENCHMARK(Prefs_Flush)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
