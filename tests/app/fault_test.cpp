// Faults around a run of the game: assets missing or truncated. Each gives
// one clear message, the run exits non-zero and the saved coins stay as they
// were. The disk filling up and the data folder missing or read-only are
// tested with the store (preferences_test.cpp), no audio device with the
// audio device (audio_source_test.cpp), no display with the plain start
// (render_scene_test.cpp).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

struct GameRun {
    int exitCode = -1;  // -1: killed by a signal
    std::string err;
};

GameRun RunGame(const std::string& args, const std::string& env = "") {
    TempDir tmp;
    const std::string errFile = tmp / "stderr.txt";
    const std::string cmd = env + " '" + std::string(PRIMEVAL_BINARY) + "' " + args + " >/dev/null 2>'" + errFile + "'";
    GameRun r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(errFile);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    return r;
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The shipped assets as links, less the files named: a copy that costs nothing.
void LinkAssetsWithout(const fs::path& to, const std::vector<std::string>& without) {
    const fs::path from = PRIMEVAL_ASSETS;
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path rel = fs::relative(entry.path(), from);
        if (std::find(without.begin(), without.end(), rel.string()) != without.end()) continue;
        if (entry.is_directory()) fs::create_directories(to / rel);
        else fs::create_symlink(entry.path(), to / rel);
    }
}

}  // namespace

TEST(Faults, MissingOrTruncatedAssetsStopTheRunWithOneMessageAndKeepTheCoins) {
    TempDir dir;
    const std::string prefs = dir / "prefs.json";
    const std::string saved =
        "{\n  \"version\": 1,\n  \"entries\": {\n    \"CoinBalance\": {\n      \"int\": 1234\n    }\n  }\n}\n";
    std::ofstream(prefs) << saved;

    const std::string tropical = ReadText(fs::path(PRIMEVAL_ASSETS) / "scenes" / "Tropical.json");
    std::ofstream(dir / "truncated.json") << tropical.substr(0, tropical.size() / 2);
    LinkAssetsWithout(dir / "no-rig", {"templates/player_rig.json"});
    LinkAssetsWithout(dir / "no-scenes", {"scenes/build.json"});

    struct Case {
        std::string name;
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"truncated scene", "--scene-file '" + dir / "truncated.json" + "'",
         "truncated.json: [json.exception.parse_error"},
        {"missing scene", "--scene-file '" + dir / "gone.json" + "'",
         "gone.json: cannot open scene file: No such file"},
        {"missing template", "--assets '" + dir / "no-rig" + "' --scene Tropical",
         "player_rig.json: cannot open scene file"},
        {"missing build list", "--assets '" + dir / "no-scenes" + "'", "no scenes to play"},
        {"missing assets folder", "--assets '" + dir / "nowhere" + "'", "no scenes to play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun r = RunGame("--headless --frames 3 --prefs '" + prefs + "' " + c.args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        int errors = 0;
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);) errors += line.rfind("error: ", 0) == 0;
        EXPECT_EQ(errors, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(prefs), saved);
    }
}
