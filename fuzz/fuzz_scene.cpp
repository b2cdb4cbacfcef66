// Fuzz target: the scene and template loader. The input is a scene file, or,
// when it starts with "T", a template (the rest) instantiated by a scene of
// one object; either way the scene is loaded and two frames run. Bad input
// must end in a clear error, never a crash, a hang or undefined behaviour.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/game_setup.h"

namespace {

namespace fs = std::filesystem;

// An assets folder of the game's own, plus the template under test: the
// shipped templates stay reachable from fuzzed scenes.
struct Workspace {
    fs::path root;
    Workspace() {
        root = fs::temp_directory_path() / ("primeval-fuzz-scene-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "templates");
        const fs::path assets = PRIMEVAL_ASSETS;
        for (const auto& entry : fs::directory_iterator(assets))
            if (entry.path().filename() != "templates")
                fs::create_symlink(entry.path(), root / entry.path().filename());
        for (const auto& entry : fs::directory_iterator(assets / "templates"))
            fs::create_symlink(entry.path(), root / "templates" / entry.path().filename());
    }
    ~Workspace() { fs::remove_all(root); }
};

void WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Workspace ws;
    const bool isTemplate = size > 0 && data[0] == 'T';
    const fs::path scene = ws.root / "fuzz_scene.json";
    if (isTemplate) {
        WriteFile(ws.root / "templates" / "fuzz_input.json", data + 1, size - 1);
        const std::string text = R"({"name": "F", "objects": [{"template": "fuzz_input"}]})";
        WriteFile(scene, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    } else {
        WriteFile(scene, data, size);
    }
    // A fresh game each time: templates are cached per engine.
    app::GameOptions g;
    g.assetsRoot = ws.root.string();
    g.prefsPath = (ws.root / "prefs.json").string();
    g.echoLog = false;
    std::unique_ptr<eng::Engine> engine = app::CreateGameEngine(g);
    std::string err;
    if (engine->loader().LoadSceneFileNow(scene.string(), err)) {
        engine->Step(1.0 / 60.0);
        engine->Step(1.0 / 60.0);
    } else if (err.empty()) {
        __builtin_trap();  // a failure must say why
    }
    return 0;
}
