/*
 * Turns the command line into a RunOptions and then plays the game from it with no window, ending
 * in an exit code. ParseArguments checks the flags and ranges before an engine exists, so a bad
 * value costs no scene load. RunHeadless takes one of two paths: the demo, which hands over to
 * RunDemo or RunReloads, or a plain run that builds its own engine, loads a scene, plays frames
 * and feeds a script to the Console line by line. Errors go to standard error, and the answers to
 * script commands go to standard output.
 */
#include "app/headless.h"

#include <cmath>

#include <sys/stat.h>
#include <fstream>
#include <iostream>

#include "app/command_line.h"
#include "app/console.h"
#include "app/demo.h"
#include "app/game_setup.h"

namespace app {

namespace {
// A file named on the command line must be a file: a directory, FIFO or
// device would hang the run, crash it or (a directory as the script) do
// nothing and report success. A missing file is left to the run, which
// reports it where it opens it (the preferences may not exist yet).
bool CheckFileArgument(const std::string& flag, const std::string& path, std::string& err) {
    // stat follows symbolic links, so a link to a regular file passes and a link to a directory is
    // refused. A path that cannot be examined passes too, and the code that opens it gives the
    // error.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return true;
    if (S_ISREG(st.st_mode)) return true;
    err = flag + " " + path + (S_ISDIR(st.st_mode) ? ": is a directory" : ": is not a regular file");
    return false;
}

// Whole numbers from the command line, within what the run can hold: a
// double beyond the target type does not convert to it.
constexpr double kMaxFrames = 1e12;  // over 500 years at 60 frames a second
}  // namespace

std::string UsageText() {
    return "usage: primeval [--headless] [--demo [--seconds S] [--waves N] [--reloads N]] [--scene NAME | --scene-file "
           "PATH]\n"
           "                [--prefs PATH] [--seed N] [--dt SECONDS] [--frames N] [--script PATH|-]\n"
           "                [--screenshot FILE.png [--size WxH]] [--stats] [--assets DIR]\n"
           "       primeval --check-level NAME|all [--assets DIR]\n"
           "       primeval --balance --scene NAME --runs N [--jobs J] [--skill PROFILE] [--seconds S] [--out DIR]\n";
}

// Walks the arguments once from left to right; a numeric flag given twice keeps its last value.
// Checks that involve two flags, and the look at the named files on disk, wait until the loop is
// over, because the flags may come in any order.
std::optional<RunOptions> ParseArguments(const std::vector<std::string>& args, std::string& err) {
    RunOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) { return FlagValue(args, i, out, err); };
        std::string v;
        double n;
        if (a == "--headless") o.headless = true;
        else if (a == "--demo") o.demo = true;
        else if (a == "--stats") o.stats = true;
        else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--scene-file") {
            if (!value(o.sceneFile)) return std::nullopt;
        } else if (a == "--prefs") {
            if (!value(o.prefsPath)) return std::nullopt;
        } else if (a == "--assets") {
            if (!value(o.assetsRoot)) return std::nullopt;
        } else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--check-level") {
            if (!value(o.checkLevel)) return std::nullopt;
        } else if (a == "--seed") {
            // The upper bound is 2^64 itself, which a double holds exactly, and it is excluded
            // because converting it to uint64_t would be undefined. 2^64-1 has no double of its
            // own: it rounds up to 2^64 and is refused here.
            if (!value(v) || !ToNumber(v, n) || n < 0 || n != std::floor(n) || n >= 18446744073709551616.0) {
                err = "--seed needs a whole number from 0 to 2^64-1";
                return std::nullopt;
            }
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--dt") {
            if (!value(v) || !ToNumber(v, n) || n <= 0 || n > 1) {
                err = "--dt needs seconds in (0, 1]";
                return std::nullopt;
            }
            o.dt = n;
        } else if (a == "--frames") {
            if (!value(v) || !ToNumber(v, n) || n < 0 || n != std::floor(n) || n > kMaxFrames) {
                err = "--frames needs a whole number from 0 to 1e12";
                return std::nullopt;
            }
            o.frames = static_cast<long long>(n);
        } else if (a == "--seconds") {
            // 1e12 frames at 60 a second last about 1.67e10 seconds, which is where this limit
            // comes from. Fractions are welcome here, unlike in the counts.
            if (!value(v) || !ToNumber(v, n) || n < 0 || n > kMaxFrames / 60) {
                err = "--seconds needs a number of seconds (at most 1.6e10)";
                return std::nullopt;
            }
            o.seconds = n;
        } else if (a == "--waves") {
            if (!value(v) || !ToNumber(v, n) || n < 1 || n > 1000 || n != std::floor(n)) {
                err = "--waves needs a whole number from 1";
                return std::nullopt;
            }
            o.waves = static_cast<int>(n);
        } else if (a == "--reloads") {
            if (!value(v) || !ToNumber(v, n) || n < 1 || n > 1e6 || n != std::floor(n)) {
                err = "--reloads needs a whole number from 1 to 1e6";
                return std::nullopt;
            }
            o.reloads = static_cast<int>(n);
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            // "1280x720" splits at index 4 into "1280" and "720", and both halves must be numbers
            // from 16 to 8192. Fractions pass the test and are cut off below, so "640.9x480" gives
            // 640 by 480.
            size_t x = v.find('x');
            double w, h;
            if (x == std::string::npos || !ToNumber(v.substr(0, x), w) || !ToNumber(v.substr(x + 1), h) || w < 16 ||
                h < 16 || w > 8192 || h > 8192) {
                err = "--size needs WIDTHxHEIGHT, e.g. 1280x720";
                return std::nullopt;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--help" || a == "-h") {
            // Help travels as the error text "help" with no options returned, so the caller has to
            // compare the text to tell it from a mistake.
            err = "help";
            return std::nullopt;
        } else {
            err = "unknown argument '" + a + "'";
            return std::nullopt;
        }
    }
    if (!o.scene.empty() && !o.sceneFile.empty()) {
        err = "give --scene or --scene-file, not both";
        return std::nullopt;
    }
    // An empty path given on purpose must not fall back to a default (an
    // empty --prefs would otherwise write the player's own file).
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i].rfind("--", 0) == 0 && args[i + 1].empty() && args[i] != "--help") {
            err = args[i] + " needs a value, got an empty one";
            return std::nullopt;
        }
    if (!o.sceneFile.empty() && !CheckFileArgument("--scene-file", o.sceneFile, err)) return std::nullopt;
    // "-" means standard input, not a file of that name, so it skips the look at the disk.
    if (!o.script.empty() && o.script != "-" && !CheckFileArgument("--script", o.script, err)) return std::nullopt;
    if (!o.prefsPath.empty() && !CheckFileArgument("--prefs", o.prefsPath, err)) return std::nullopt;
    return o;
}

// Returns the exit code: 1 when the demo, the scene load, the script file or any script command
// fails, otherwise 0. In a plain run a failed command does not stop the script; it is remembered
// in allOk.
int RunHeadless(const RunOptions& o) {
    if (o.demo) {
        DemoOptions d;
        // Unset seconds are -1, and both that and an explicit 0 leave the demo's own default
        // length in place.
        if (o.seconds > 0) d.seconds = o.seconds;
        d.dt = o.dt;
        d.seed = o.seed;
        d.stopAfterWaves = o.waves;
        d.prefsPath = o.prefsPath;
        d.assetsRoot = o.assetsRoot;
        if (!o.scene.empty()) d.scene = o.scene;
        // Reloads take the place of play, so a wave limit given along with them goes unread by
        // this function.
        if (o.reloads > 0) {
            ReloadResult r = RunReloads(d, o.reloads, std::cout);
            if (!r.ok) std::cerr << "error: " << r.error << "\n";
            return r.ok ? 0 : 1;
        }
        DemoResult r = RunDemo(d, std::cout);
        if (!r.ok) std::cerr << "error: " << r.error << "\n";
        return r.ok ? 0 : 1;
    }
    GameOptions g;
    g.assetsRoot = o.assetsRoot;
    g.prefsPath = o.prefsPath;
    g.seed = o.seed;
    std::unique_ptr<eng::Engine> engine = CreateGameEngine(g);
    Console console(*engine, o.dt);

    std::string err;
    if (!o.sceneFile.empty()) {
        if (!engine->loader().LoadSceneFileNow(o.sceneFile, err) || !LoadedSceneIsWhole(*engine, err)) {
            std::cerr << "error: " << err << "\n";
            return 1;
        }
    } else {
        // With neither a scene nor a script, the first scene of the build list is played. With a
        // script and no scene nothing is loaded here, which leaves the choice to the script's own
        // commands.
        std::string scene = o.scene;
        if (scene.empty() && engine->loader().sceneNames().empty() && o.script.empty()) {
            // Nothing to play: a missing or broken assets folder, not a quiet success.
            std::cerr << "error: no scenes to play: " << engine->config().assetsRoot
                      << "/scenes/build.json is missing or lists none\n";
            return 1;
        }
        if (scene.empty() && !engine->loader().sceneNames().empty() && o.script.empty())
            scene = engine->loader().sceneNames().front();
        if (!scene.empty() && (!engine->loader().LoadSceneNow(scene, err) || !LoadedSceneIsWhole(*engine, err))) {
            std::cerr << "error: " << err << "\n";
            return 1;
        }
    }
    // These frames run before the first script line is read, so a script can start from a level
    // that has already settled.
    if (o.frames > 0) console.RunFrames(o.frames);

    bool allOk = true;
    if (!o.script.empty()) {
        std::ifstream file;
        std::istream* in = &std::cin;
        if (o.script != "-") {
            file.open(o.script);
            if (!file) {
                std::cerr << "error: cannot open script " << o.script << "\n";
                return 1;
            }
            in = &file;
        }
        std::string line;
        // The quit test comes before getline, so no further line is taken from standard input once
        // a command has asked to quit.
        while (!console.quitRequested() && std::getline(*in, line)) {
            Json answer = console.Execute(line);
            // A null answer prints nothing and does not count as a failure.
            if (answer.is_null()) continue;
            // Each answer is one compact line. Bytes that are not valid UTF-8 are replaced instead
            // of making dump throw, and the flush lets a program on the other end of a pipe read
            // the answer before it sends its next command.
            std::cout << answer.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n" << std::flush;
            if (!answer.value("ok", false)) allOk = false;
        }
    } else if (o.frames < 0) {
        // Reached when neither a script nor a frame count was given; --frames 0 therefore loads
        // the scene and plays nothing. Rounding up covers the whole time asked for: 10 seconds at
        // a dt of 0.3 is 33.3, so 34 frames.
        console.RunFrames(static_cast<long long>(std::ceil((o.seconds > 0 ? o.seconds : 10.0) / o.dt)));
    }
    return allOk ? 0 : 1;
}

}  // namespace app
