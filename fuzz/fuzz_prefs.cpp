// Fuzz target: the preference file loader. The input is the file. A file
// that is not a preference file must be moved aside byte for byte; one that
// loads must flush and load again to the same entries, the ones of a shape
// this version does not know included.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/log.h"
#include "platform/core/preferences.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One folder for the whole run, removed at exit: the fuzzer calls this
    // millions of times in one process.
    static const testsupport::TempDir scratch;
    const fs::path& dir = scratch.path;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.json";
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary) << input;

    eng::Log log;
    log.SetEcho(false);
    eng::Preferences prefs(log);
    const eng::PrefsOpenStatus status = prefs.Open(file);
    if (status == eng::PrefsOpenStatus::Recovered) {
        // Moved aside, untouched.
        size_t aside = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            Check(entry.path() != file);
            Check(ReadAll(entry.path()) == input);
            ++aside;
        }
        Check(aside == 1);
        return 0;
    }
    Check(status == eng::PrefsOpenStatus::Loaded);
    const eng::PrefMap before = prefs.Entries();
    prefs.SetInt("fuzz-marker", 1);
    prefs.DeleteKey("fuzz-marker");
    prefs.SetInt("fuzz-marker", 2);
    Check(prefs.Flush() == eng::FlushStatus::Written);
    const std::string written = ReadAll(file);

    eng::Preferences again(log);
    Check(again.Open(file) == eng::PrefsOpenStatus::Loaded);
    eng::PrefMap expected = before;
    expected.insert_or_assign("fuzz-marker", int32_t{2});
    // Same kinds and values; floats bit for bit (NaN included).
    Check(again.Count() == expected.size());
    for (const auto& [key, value] : expected) {
        Check(again.KindOf(key) == eng::KindOf(value));
        if (const float* f = std::get_if<float>(&value)) {
            const float g = again.GetFloat(key);
            Check(std::memcmp(f, &g, sizeof g) == 0);
        } else {
            Check(again.Entries().find(key)->second == value);
        }
    }
    // And a second flush writes the very same text: nothing drifts.
    again.SetInt("fuzz-marker", 3);
    again.SetInt("fuzz-marker", 2);
    Check(again.Flush() == eng::FlushStatus::Written);
    Check(ReadAll(file) == written);
    return 0;
}
