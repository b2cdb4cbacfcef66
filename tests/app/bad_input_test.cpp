// Input that used to crash the game or answer wrongly: scene and template
// data, console lines and command-line arguments. Each case must give a clear
// error naming what is wrong and leave the running scene as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>

#include "app/console.h"
#include "app/game_setup.h"
#include "support/temp_dir.h"

using app::Json;
using testsupport::TempDir;

namespace {

// Builds text nested to a chosen depth: Nest("[", "", "]", 3) gives "[[[]]]", and an opening {"a":
// with inner 1 and depth 2 gives {"a":{"a":1}}. It loops rather than recursing, so the depth of
// 100000 used below costs this helper no stack.
std::string Nest(const std::string& open, const std::string& inner, const std::string& close, int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// A game on a small assets folder: a good scene ("Good"), the bad scenes of
// the table below (each in the build list, so `load` reaches it) and
// templates that include themselves.
class BadInputTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order of declaration: the console goes first, then the
    // engine it was built on, then the folder both were set up with. Keep this order when adding
    // members.
    TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::Console> console;

    // Creates the parent folders first, because opening an ofstream does not make them. The stream
    // is a temporary that closes at the end of its statement, so the text is on disk before the
    // next call reads it. An existing file is replaced.
    void Write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((dir.path / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }

    // Every test on this fixture calls this first, since engine and console are null until then.
    // It writes all files, then creates the engine, then the console, then loads "Good". The
    // ASSERT at the end needs a void function and returns from this helper alone.
    void Start(const std::vector<std::pair<std::string, std::string>>& scenes) {
        Json names = Json::array({"Good"});
        // Other checks lean on these values: ExpectGoodSceneRuns counts the tag "Kept", and the
        // console tests address "Keep" and read Pond's size as [10, 20]. Change them together.
        Write("scenes/Good.json", R"({"name": "Good", "objects": [{"name": "Keep", "tag": "Kept"},
            {"name": "Pond", "components": [{"kind": "Water", "fields": {"size": [10, 20]}}]}]})");
        for (const auto& [name, text] : scenes) {
            // The file name and the build list entry both come from the pair's first text,
            // whatever name the scene's own JSON gives.
            names.push_back(name);
            Write("scenes/" + name + ".json", text);
        }
        // Written after the loop, when the list holds "Good" and every scene of the caller.
        Write("scenes/build.json", Json{{"scenes", names}}.dump());
        // These templates are written for every test, and no good scene refers to them. "loop"
        // includes itself directly, while "ping" and "pong" do so through each other, which a
        // check of the direct parent alone would miss.
        Write("templates/loop.json", R"({"name": "Loop", "children": [{"template": "loop"}]})");
        Write("templates/ping.json", R"({"name": "Ping", "children": [{"template": "pong"}]})");
        Write("templates/pong.json", R"({"name": "Pong", "children": [{"template": "ping"}]})");
        Write("templates/odd_kind.json", R"({"name": "Odd", "components": [{"kind": "Nope"}]})");
        Write("templates/bad_pond.json",
              R"({"name": "Pond", "components": [{"kind": "Water", "fields": {"size": "wide"}}]})");
        // Puts the faulty "bad_pond" one template further down, so that an error has two template
        // names to report on its way to the field.
        Write("templates/holder.json", R"({"name": "Holder", "children": [{"template": "bad_pond"}]})");
        app::GameOptions g;
        g.assetsRoot = dir.path.string();
        // Keeps the preferences inside the temporary folder, so a value set by one test is not
        // seen by another.
        g.prefsPath = dir / "prefs.json";
        g.echoLog = false;
        engine = app::CreateGameEngine(g);
        console = std::make_unique<app::Console>(*engine, 1.0 / 60.0);
        std::string err;
        // "Good" becomes the running scene here. The failing loads in the tests are measured
        // against it.
        ASSERT_TRUE(engine->loader().LoadSceneNow("Good", err)) << err;
    }

    // Called after a refused input to show that the running scene was left alone. Exactly one
    // "Kept" object is expected: none would mean the scene was torn down, two that it was loaded a
    // second time. The step has no expectation of its own, but a scene left half changed may crash
    // or throw in it.
    void ExpectGoodSceneRuns() {
        EXPECT_EQ(engine->loader().activeSceneName(), "Good");
        EXPECT_EQ(engine->objects().CountWithTag("Kept"), 1u);
        engine->Step(1.0 / 60.0);
    }
};

// Pastes its arguments into the scene text without checking them, so a case can pass broken JSON.
// "objects" is what goes between the list's brackets, and an empty text gives an empty list. The
// scene's own name is "X" throughout, so an error that holds the case's name must have taken it
// from the file.
std::string Scene(const std::string& objects, const std::string& settings = "{}") {
    return R"({"name": "X", "settings": )" + settings + R"(, "objects": [)" + objects + "]}";
}

// Wraps the given fields in one object "T" with a Terrain component. Like Scene, it pastes the
// text as it is.
std::string TerrainScene(const std::string& terrainFields, const std::string& settings = "{}") {
    return Scene(R"({"name": "T", "components": [{"kind": "Terrain", "fields": )" + terrainFields + "}]}", settings);
}

}  // namespace

// All the cases share one engine and one running scene, so anything a refused load leaves behind
// is carried into the cases after it. Each scene is tried twice, through the loader directly and
// through the console.
TEST_F(BadInputTest, BrokenScenesAreRejectedByNameAndPlaceAndTheRunningSceneStays) {
    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    // The two large numbers fail at different stages. 1e392 is beyond a double (about 1.8e308), so
    // it is refused while the text is read and has only a line and column: 69 characters stand
    // before it, hence column 70. 1e39 fits a double but not a float (about 3.4e38), so it is
    // refused at the field, by name. The nested cases go far past the limit of 128, with 5000 and
    // 100000 levels, enough to exhaust the stack of an unguarded recursive reader.
    const std::vector<Case> cases = {
        {"NameNumber", Scene(R"({"name": 5})"), "field 'name': expected a text, got 5"},
        {"ChildNameList", Scene(R"({"name": "A", "children": [{"name": ["x"]}]})"), "object 'A': field 'name'"},
        {"InstanceNameNumber", Scene(R"({"template": "loop", "name": 7})"), "field 'name': expected a text"},
        {"SceneNameNumber", R"({"name": 5, "objects": []})", "'name' must be a text"},
        {"SettingsList", R"({"settings": [], "objects": []})", "'settings' must be a JSON object"},
        {"HugePosition", Scene(R"({"name": "A", "position": [1e392, 0, 0]})"),
         "line 1, column 70: number 1e392 is too large"},
        {"FloatPastFloat", Scene(R"({"name": "A", "position": [1e39, 0, 0]})"),
         "field 'position': number 1e+39 is out of range"},
        {"HugeLayer", Scene(R"({"name": "A", "layer": 1e300})"), "field 'layer': expected an integer"},
        {"DeepChildren", Scene(Nest(R"({"name": "c", "children": [)", "", "]}", 5000)),
         "nested deeper than 128 levels"},
        {"DeepFieldValue",
         Scene(R"({"name": "A", "components": [{"kind": "Terrain", "fields": {"size": )" + Nest("[", "", "]", 100000) +
               "}}]}"),
         "nested deeper than 128 levels"},
        {"SelfTemplate", Scene(R"({"template": "loop"})"), "template 'loop' includes itself (loop > loop)"},
        {"MutualTemplates", Scene(R"({"template": "ping"})"), "includes itself (ping > pong > ping)"},
        // A fault inside a template names the template and the scene that included it.
        {"TemplateKind", Scene(R"({"template": "odd_kind"})"),
         "TemplateKind.json: template 'odd_kind': object 'Odd': component 'Nope': unknown component kind"},
        {"TemplateField", Scene(R"({"template": "holder"})"),
         "TemplateField.json: template 'holder': template 'bad_pond': object 'Holder/Pond': component 'Water': field "
         "'size'"},
        {"TerrainZeroSide", TerrainScene(R"({"size": [0, 100]})"),
         "component 'Terrain': field 'size': each side must be"},
        {"TerrainNoResolution", TerrainScene(R"({"resolution": 0})"), "field 'resolution': must be from 2 to 1025"},
    };
    std::vector<std::pair<std::string, std::string>> scenes;
    for (const Case& c : cases) scenes.emplace_back(c.name, c.text);
    Start(scenes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so a message from the case before cannot satisfy the searches
        // below.
        std::string err;
        EXPECT_FALSE(engine->loader().LoadSceneNow(c.name, err));
        // Named by the scene's file, also when the fault is in a template it includes.
        EXPECT_NE(err.find(c.name + ".json"), std::string::npos) << err;
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        ExpectGoodSceneRuns();
        // The console's `load` runs the game while it waits for the scene.
        Json answer = console->Execute("load " + c.name);
        // Only the refusal is checked here. The wording was checked on the direct load above.
        EXPECT_EQ(answer["ok"], false) << answer.dump();
        ExpectGoodSceneRuns();
    }
}

// Stricter than the test above: file, section, field and reason must stand in the message as one
// unbroken text, so a change to the separators fails here too.
TEST_F(BadInputTest, BadSettingsStopTheLoadNamingFileSectionAndField) {
    struct Case {
        std::string name;
        std::string settings;
        std::string error;
    };
    // Places in lists count from 0: in [[8, 9], [8, 40]] the first pair is fine and the second
    // holds 40, past layer 31, so the error says [1]. Some values sit on a limit that is itself
    // excluded, such as a slope of exactly 90. A colour inside groundColors adds its key "sand" to
    // the path.
    const std::vector<Case> cases = {
        {"PhysicsGravity", R"({"physics": {"gravity": [0, "down", 0]}})",
         "settings.physics: gravity: expected numbers"},
        {"PhysicsLayer", R"({"physics": {"ignoreLayers": [[8, 9], [8, 40]]}})",
         "settings.physics: ignoreLayers: [1]: expected [a, b] with layers 0..31, got [8,40]"},
        {"PhysicsTriggers", R"({"physics": {"queriesHitTriggers": 1}})",
         "settings.physics: queriesHitTriggers: expected true or false"},
        {"PhysicsUnknown", R"({"physics": {"gravityScale": 2}})",
         "settings.physics: unknown field 'gravityScale' (known: gravity, ignoreLayers, queriesHitTriggers)"},
        {"NavCell", R"({"navigation": {"cellSize": -1}})", "settings.navigation: cellSize: must be more than 0"},
        {"NavSlope", R"({"navigation": {"agentMaxSlopeDegrees": 90}})",
         "settings.navigation: agentMaxSlopeDegrees: must be from 0 to below 90"},
        {"NavTile", R"({"navigation": {"tileSizeCells": 8}})", "settings.navigation: tileSizeCells: must be from 16"},
        {"NavPartition", R"({"navigation": {"partition": "Diagonal"}})", "settings.navigation: partition: "},
        {"NavList", R"({"navigation": []})", "settings.navigation: expected a record of fields, got []"},
        {"RenderClouds", R"({"render": {"clouds": 1.5}})", "settings.render: clouds: must be from 0 to 1"},
        {"RenderFog", R"({"render": {"fogEnd": "far"}})", "settings.render: fogEnd: expected a number"},
        {"RenderSun", R"({"render": {"sunDirection": [0, 0, 0]}})", "settings.render: sunDirection: must not be zero"},
        {"RenderSky", R"({"render": {"skyTop": [1, 1]}})",
         "settings.render: skyTop: expected a list of 3 to 4 numbers"},
        {"RenderGround", R"({"render": {"groundColors": {"sand": "beige"}}})",
         "settings.render: groundColors: sand: expected a list of 3 to 4 numbers"},
        {"RenderUnknown", R"({"render": {"skyColour": [1, 1, 1]}})", "settings.render: unknown field 'skyColour'"},
        {"AdsDelay", R"({"ads": {"closeDelay": -1}})", "settings.ads: closeDelay: must not be negative"},
        {"AdsFail", R"({"ads": {"loadsFail": "yes"}})", "settings.ads: loadsFail: expected true or false"},
    };
    std::vector<std::pair<std::string, std::string>> scenes;
    // The object list is empty, so the settings are the only thing in the scene that can fail.
    for (const Case& c : cases) scenes.emplace_back(c.name, Scene("", c.settings));
    Start(scenes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_FALSE(engine->loader().LoadSceneNow(c.name, err));
        EXPECT_NE(err.find(c.name + ".json: " + c.error), std::string::npos) << err;
        ExpectGoodSceneRuns();
    }
}

// Reaches the include check without a scene load, by instantiating into the running scene. Failure
// is a null result with the reason in err. The chain starts at the template asked for and ends
// where it closes: ping, pong, ping.
TEST_F(BadInputTest, InstantiatingATemplateThatIncludesItselfFails) {
    Start({});
    std::string err;
    EXPECT_EQ(engine->loader().Instantiate("loop", {}, {}, &err), nullptr);
    EXPECT_NE(err.find("includes itself (loop > loop)"), std::string::npos) << err;
    // The same err is used again. The text expected next names ping and pong, so the message left
    // from "loop" could not pass for it.
    EXPECT_EQ(engine->loader().Instantiate("ping", {}, {}, &err), nullptr);
    EXPECT_NE(err.find("includes itself (ping > pong > ping)"), std::string::npos) << err;
    ExpectGoodSceneRuns();
}

TEST_F(BadInputTest, NavigationSettingsThatCrashedRecastBuildAMeshOrSayWhy) {
    // A cell size past 2.2 once turned the detail sampling off, which this
    // Recast cannot do without crashing.
    const std::string terrain = R"({"size": [100, 100], "resolution": 33})";
    // The three scenes have the same valid terrain and differ only in the navigation settings, so
    // a difference in outcome comes from those.
    Start({{"Cell2_5", TerrainScene(terrain, R"({"navigation": {"cellSize": 2.5}})")},
           {"Cell8", TerrainScene(terrain, R"({"navigation": {"cellSize": 8}})")},
           {"NoSampling", TerrainScene(terrain, R"({"navigation": {"detailSampleDistance": 0}})")}});
    for (const char* name : {"Cell2_5", "Cell8", "NoSampling"}) {
        SCOPED_TRACE(name);
        std::string err;
        // Takes out the lines logged so far, including those from loading the scene before, so
        // that the search below sees this load only.
        engine->log().Drain();
        // The load has to succeed even when no mesh can be built. That outcome is a line in the
        // log, not a failed load.
        ASSERT_TRUE(engine->loader().LoadSceneNow(name, err)) << err;
        // Either outcome counts, mesh built or mesh not built. What fails the test is a load that
        // logs neither.
        bool reported = false;
        for (const eng::LogLine& l : engine->log().Drain())
            reported |= l.text.find("Navigation mesh built") != std::string::npos ||
                        l.text.find("Navigation mesh not built") != std::string::npos;
        EXPECT_TRUE(reported);
        engine->Step(1.0 / 60.0);
    }
}

// An unknown section is only a warning and the scene still loads, unlike an unknown field inside a
// known section, which stops the load in the settings test above.
TEST_F(BadInputTest, UnknownSettingsSectionsAreWarnedAboutByName) {
    // The empty but correctly spelt "render" is the counterpart: it must raise no warning, which
    // the count of exactly one below confirms.
    Start({{"Misspelt", Scene("", R"({"navigaton": {}, "render": {}})")}});
    std::string err;
    engine->log().Drain();
    ASSERT_TRUE(engine->loader().LoadSceneNow("Misspelt", err)) << err;
    std::vector<std::string> warnings;
    for (const eng::LogLine& l : engine->log().Drain())
        if (l.level == eng::LogLevel::Warning) warnings.push_back(l.text);
    // An ASSERT rather than an EXPECT, because warnings[0] is read next and does not exist in an
    // empty list.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("unknown section 'navigaton' ignored (known: ads, navigation, physics, render)"),
              std::string::npos)
        << warnings[0];
}

TEST_F(BadInputTest, ConsoleLinesThatCrashedOrAnsweredWronglyAreRefused) {
    Start({});
    // A known value for the "pref set" lines to leave alone. It is read back after all the cases.
    engine->prefs().SetInt("Coins", 7);
    struct Case {
        std::string line;
        std::string error;
    };
    // Bytes are counted from 1: "echo caf" is eight bytes, so the stray 0xC3, which opens a
    // two-byte character that never follows, is byte 9. 0xFF cannot occur in UTF-8 at all. An
    // empty error means that the line must be refused but its wording is left open.
    const Case cases[] = {
        {"echo caf\xC3", "the line is not valid UTF-8 (byte 9)"},
        {"set \xFF.name \"x\"", "not valid UTF-8 (byte 5)"},
        {"set Keep.position [1e392, 0, 0]", "number 1e392 is too large"},
        {"set Keep.position [1e39, 0, 0]", "position: number 1e+39 is out of range"},
        {"set Keep.position " + Nest("[", "", "]", 100000), "nested deeper than 128 levels"},
        {"pref set Coins 1e39", "number 1e+39 is out of range"},
        {"pref set Coins 1e392", "too large"},
        {"pref set Coins " + Nest("{\"a\":", "1", "}", 5000), "nested deeper"},
        {"call Pond:Water.Nothing " + Nest("[", "", "]", 5000), ""},
    };
    for (const Case& c : cases) {
        // Cuts the label to 60 characters, since the longest line here runs past 200000.
        SCOPED_TRACE(c.line.substr(0, 60));
        Json answer = console->Execute(c.line);
        EXPECT_EQ(answer["ok"], false);
        if (!c.error.empty()) {
            // value() with a default gives an empty text when the answer has no "error" key, so
            // the expectation fails and prints the answer instead of throwing.
            EXPECT_NE(answer.value("error", "").find(c.error), std::string::npos) << answer.dump();
        }
        // The answer must print (invalid UTF-8 in it would throw).
        EXPECT_FALSE(answer.dump(-1, ' ', false, Json::error_handler_t::replace).empty());
    }
    EXPECT_EQ(engine->prefs().GetInt("Coins"), 7);
    ExpectGoodSceneRuns();
}

TEST_F(BadInputTest, ConsoleIndexesAreWholeNumbersInRange) {
    Start({});
    struct Case {
        std::string index;
        std::string error;  // empty: the element's value is the answer
    };
    // Pond's size has two elements, so 1 is the last good index. 2 is a proper whole number that
    // is merely too large, and so gets a different message from the texts that are no index at
    // all.
    const Case cases[] = {
        {"1", ""},
        {"1e300", "bad index '1e300'"},         // once read as element 0
        {"18446744073709551616", "bad index"},  // 2^64, likewise
        {"99999999999999999999999", "bad index"},
        {"-1", "bad index"},
        {"0.5", "bad index"},
        {"2", "index 2 out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The get comes before the set, so for index 1 the old value is read before 30 is written.
        for (const std::string& command :
             {"get Pond:Water.size[" + c.index + "]", "set Pond:Water.size[" + c.index + "] 30"}) {
            Json answer = console->Execute(command);
            if (c.error.empty()) {
                EXPECT_EQ(answer["ok"], true) << answer.dump();
            } else {
                EXPECT_EQ(answer["ok"], false);
                EXPECT_NE(answer.value("error", "").find(c.error), std::string::npos) << answer.dump();
            }
        }
    }
    // Only the well-formed index changed anything.
    EXPECT_EQ(console->Execute("get Pond:Water.size")["value"], Json::parse("[10.0, 30.0]"));
}

// The set answers with the value as it stands afterwards, though the path in the command uses the
// name that the command has just replaced.
TEST_F(BadInputTest, RenamingAnObjectAnswersWithTheNewName) {
    Start({});
    Json answer = console->Execute(R"(set Keep.name "Kept Thing")");
    EXPECT_EQ(answer, Json::parse(R"({"ok": true, "value": "Kept Thing"})"));
    // The whole path is quoted because the new name holds a space, which would otherwise split it
    // into two words.
    EXPECT_EQ(console->Execute(R"(get "Kept Thing.name")")["value"], "Kept Thing");
}

// --- The command line ---------------------------------------------------------

namespace {

// The exit code starts at -1, which is also what a run that could not be started returns.
struct BadInputRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the game through the shell. args is pasted in unquoted, so callers must quote their own
// paths. Standard output comes through the pipe and standard error goes to a file, which keeps the
// two apart. The temporary folder lives until the function returns, after that file has been read.
BadInputRun RunWithBadInput(const std::string& args) {
    TempDir tmp;
    const std::string errFile = tmp / "stderr.txt";
    const std::string cmd = "'" + std::string(PRIMEVAL_BINARY) + "' " + args + " 2>'" + errFile + "'";
    BadInputRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // pclose waits for the process to end. The pipe has been read to its end first, so the child
    // cannot be stuck writing to a full one, and the error file is complete when it is opened
    // below.
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;  // a crash reads as -1
    std::ifstream e(errFile);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    return r;
}

}  // namespace

TEST(CommandLine, ArgumentsThatRanWronglyAreRefusedWithAReason) {
    TempDir dir;
    // Opening a fifo for reading waits until something writes to it, and nothing here does. The
    // path must therefore be refused before it is opened, or the test hangs.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::ofstream(dir / "ok.txt") << "scene\n";
    // A terrain no agent of this size can walk on: the mesh cannot be built.
    std::ofstream(dir / "nav.json") << R"({"name": "NavFail", "settings": {"navigation": {"agentRadius": 20}},
        "objects": [{"name": "Ground", "components": [{"kind": "Terrain", "fields": {"size": [10, 10]}}]}]})";
    const std::string assets = " --assets '" + std::string(PRIMEVAL_ASSETS) + "'";
    struct Case {
        std::string args;
        int exitCode;
        std::string message;
    };
    // Exit code 2 stands for arguments refused at the start, 1 for a run that began and failed. In
    // the joined texts "/" binds tighter than "+", so dir / "fifo" is a full path before the
    // quotes are added around it.
    const Case cases[] = {
        {"--headless --frames 1e30", 2, "--frames needs a whole number from 0 to 1e12"},
        {"--headless --seed 1e30", 2, "--seed needs a whole number from 0 to 2^64-1"},
        {"--headless --script '" + dir.path.string() + "'", 2, "--script " + dir.path.string() + ": is a directory"},
        {"--headless --script '" + dir / "fifo" + "'", 2, "is not a regular file"},
        {"--headless --scene-file '" + dir.path.string() + "'", 2,
         "--scene-file " + dir.path.string() + ": is a directory"},
        {"--headless --scene-file /dev/null", 2, "--scene-file /dev/null: is not a regular file"},
        {"--headless --prefs '" + dir.path.string() + "'", 2, "--prefs " + dir.path.string() + ": is a directory"},
        {"--headless --prefs /dev/zero", 2, "is not a regular file"},
        {"--headless --prefs ''", 2, "--prefs needs a value, got an empty one"},
        {"--headless --scene-file ''", 2, "--scene-file needs a value, got an empty one"},
        // Logged as an error, and the run went on to succeed.
        {"--headless --frames 1 --scene-file '" + dir / "nav.json" + "'", 1,
         "error: scene 'NavFail': navigation mesh not built: the geometry has no walkable area for this agent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Cases without a script of their own get ok.txt, so that the argument under test is the
        // only thing wrong with the command.
        const bool hasScript = c.args.find("--script") != std::string::npos;
        BadInputRun r = RunWithBadInput(c.args + assets + (hasScript ? "" : " --script '" + dir / "ok.txt" + "'"));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}
