// Fuzz target: the console's command parser. Each line of the input is one
// command, run against a small scene. Commands that only spend time (running
// frames or seconds) are skipped so an input cannot stall the fuzzer; every
// answer must print.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/console.h"
#include "app/game_setup.h"
#include "support/temp_dir.h"

namespace {

bool SpendsTime(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    for (std::string_view word : {"frames", "seconds", "load", "quit"})
        if (line.substr(0, word.size()) == word) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The preference file's folder, removed at exit; made before the engine,
    // so it goes after the engine has written its last.
    static const testsupport::TempDir scratch;
    static const std::string prefs = scratch / "prefs.json";
    static std::unique_ptr<eng::Engine> engine = [] {
        app::GameOptions g;
        g.prefsPath = prefs;
        g.echoLog = false;
        auto e = app::CreateGameEngine(g);
        std::string err;
        if (!e->loader().LoadSceneNow("Splash", err)) __builtin_trap();
        return e;
    }();
    static app::Console console(*engine, 1.0 / 60.0);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (!SpendsTime(line)) {
            app::Json answer = console.Execute(line);
            if (!answer.is_null()) (void)answer.dump();  // throws on what JSON cannot hold
        }
        start = end + 1;
    }
    engine->log().Drain();
    return 0;
}
