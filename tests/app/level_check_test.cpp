// The level check on a copy of the assets with faults written into it: each
// fault gives its own line, and the untouched levels give none.
#include "app/level_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/game_setup.h"
#include "platform/engine/engine.h"
#include "support/temp_dir.h"

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Each test gets its own copy of the shipped assets in a temporary folder, changes the JSON there
// through ReadScene and WriteScene, and then calls Check, which builds an engine on that copy.
// Edits have to be on disk before Check runs. A test may edit and check again, because Check makes
// a new engine each time.
class LevelCheckTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Built from dir, so dir must stay declared above it. The engine comes last and is therefore
    // destroyed first, while the folder it was given still exists.
    fs::path assets = dir.path / "assets";
    std::unique_ptr<eng::Engine> engine;

    void SetUp() override { fs::copy(app::DefaultAssetsRoot(), assets, fs::copy_options::recursive); }

    Json ReadScene(const std::string& name) {
        std::ifstream in(assets / "scenes" / (name + ".json"));
        return Json::parse(in);
    }
    void WriteScene(const std::string& name, const Json& scene) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the engine reads it.
        std::ofstream(assets / "scenes" / (name + ".json")) << scene.dump(1);
    }
    void AddToBuildList(const std::string& name) {
        Json build;
        // The reading stream closes at the end of this statement, before the same file is opened
        // again for writing below.
        std::ifstream(assets / "scenes" / "build.json") >> build;
        build["scenes"].push_back(name);
        std::ofstream(assets / "scenes" / "build.json") << build.dump();
    }
    std::vector<std::string> Check(const std::string& scene) {
        app::GameOptions o;
        o.assetsRoot = assets.string();
        // Preferences go into the temporary folder too, so a check neither reads nor changes those
        // of a real game.
        o.prefsPath = (dir.path / "prefs.json").string();
        o.echoLog = false;
        // Kept in the fixture rather than locally, so that a test can run CheckLevel on another
        // scene with the same engine afterwards.
        engine = app::CreateGameEngine(o);
        return app::CheckLevel(*engine, scene);
    }
    // Looks at the given array only, not at children, and returns the first match or null. The
    // pointer leads into the array, so adding or erasing elements can leave it dangling.
    static Json* Named(Json& objects, const std::string& name) {
        for (Json& o : objects)
            if (o.value("name", "") == name) return &o;
        return nullptr;
    }
};

// Each line gets its own newline, which lets a test match up to the end of a line, and a clean
// level compares equal to the empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// All the faults are written into one scene and checked in one run, so the test also shows that
// one fault does not hide another.
TEST_F(LevelCheckTest, EachFaultInALevelIsOneLineNamingIt) {
    Json scene = ReadScene("Tropical");
    Json& objects = scene["objects"];
    // This must happen before Named is called below, since erasing shifts the elements that its
    // pointer would lead to.
    objects.erase(
        std::remove_if(objects.begin(), objects.end(),
                       [](const Json& o) { return o.value("name", "") == "Waypoint7" || o.value("name", "") == "4"; }),
        objects.end());
    Json* spawner = Named(objects, "WaveSpawner");
    ASSERT_NE(spawner, nullptr);
    Json& fields = (*spawner)["components"][0]["fields"];
    // Fewer follows a raptor wave of 6 with 3, Grazers sends a template not tagged Enemy, and
    // Stalled has both count 0 and rate 0, which gives two lines for one wave.
    fields["waves"] = Json::array({
        {{"name", "Swarm"}, {"enemy", "raptor"}, {"count", 6}, {"rate", 2.0}},
        {{"name", "Fewer"}, {"enemy", "raptor"}, {"count", 3}, {"rate", 1.0}},
        {{"name", "Grazers"}, {"enemy", "deer"}, {"count", 2}, {"rate", 1.0}},
        {{"name", "Stalled"}, {"enemy", "trex"}, {"count", 0}, {"rate", 0}},
    });
    fields["spawnPoints"].erase(fields["spawnPoints"].size() - 1);  // SpawnPoint8 stays tagged but unlisted
    Json& points = (*spawner)["children"];
    points[2]["position"] = {500, 0, 500};  // out in the sea, past the terrain
    // A boulder dropped on the first spawn point.
    objects.push_back({{"template", "prop_rock"}, {"name", "Boulder"}, {"position", points[0]["position"]}});
    // Each HUD button gets one kind of fault: an operation that does not exist, a target object
    // that does not exist, and an argument for an operation that takes none. The last edit points
    // PausePanel at a panel of another name.
    for (Json& o : objects) {
        if (o.value("template", "") == "level_hud")
            o["fields"] = {
                {"PausePanel/ResumeButton:Button",
                 {{"onClick", {{{"target", "GameManager"}, {"kind", "GameMaster"}, {"op", "Resum"}}}}}},
                {"GameOverPanel/ReviveButton:Button",
                 {{"onClick", {{{"target", "GameManagr"}, {"kind", "GameMaster"}, {"op", "GameOverResume"}}}}}},
                {"LevelCompletPanel/RateButton:Button",
                 {{"onClick", {{{"target", "GameManager"}, {"kind", "GameMaster"}, {"op", "Next"}, {"arg", 3}}}}}}};
        if (o.value("name", "") == "GameManager") o["fields"]["GameMaster"]["PausePanel"] = "Canvas/CrossPromo";
    }
    WriteScene("Tropical", scene);

    const std::vector<std::string> problems = Check("Tropical");
    const std::string all = Joined(problems);
    // Entries without a closing newline match only the start of a line, where a height or further
    // wording follows. The SpawnPoint3 line is matched in two halves around its unchecked
    // coordinates.
    const char* expected[] = {
        "Tropical: no active roam waypoints Waypoint7\n",
        "Tropical: no active deer waypoints 4\n",
        "Tropical: WaveSpawner:WaveSpawner.waves[1] 'Fewer' has 3 raptor, fewer than an earlier wave's 6\n",
        "Tropical: WaveSpawner:WaveSpawner.waves[2] 'Grazers': template 'deer' is tagged 'Deer', so the wave would end "
        "before it is down (tag Enemy wanted)\n",
        "Tropical: WaveSpawner:WaveSpawner.waves[3] 'Stalled' creates nothing (count 0)\n",
        "Tropical: WaveSpawner:WaveSpawner.waves[3] 'Stalled' has rate 0",
        "Tropical: 'WaveSpawner/SpawnPoint8' is tagged SpawnPoint but not in WaveSpawner:WaveSpawner.spawnPoints\n",
        "Tropical: 'WaveSpawner/SpawnPoint3' (500.0, ",
        ") is off the navigation mesh\n",
        "Tropical: spawn point 'WaveSpawner/SpawnPoint1' (114.6, ",
        "Tropical: button 'Canvas/PausePanel/ResumeButton' onClick[0]: GameMaster has no operation 'Resum'\n",
        "Tropical: button 'Canvas/GameOverPanel/ReviveButton' onClick[0]: no object 'GameManagr'\n",
        "Tropical: button 'Canvas/LevelCompletPanel/RateButton' onClick[0]: GameMaster.Next takes 0 argument(s), the "
        "button gives 1\n",
        "Tropical: GameManager:GameMaster.PausePanel is 'Canvas/CrossPromo', not a panel named 'PausePanel'\n",
    };
    for (const char* line : expected) EXPECT_NE(all.find(line), std::string::npos) << line << "\nin:\n" << all;
    // The 14 fragments above cover 13 lines, as two belong to SpawnPoint3, so an exact count
    // leaves no room for an unexpected line.
    EXPECT_EQ(problems.size(), 13u) << all;
    // Desert was not touched.
    EXPECT_EQ(Joined(app::CheckLevel(*engine, "Desert")), "");
}

TEST_F(LevelCheckTest, AnNpcSpawnerWaveMustSendNpcsTaggedEnemy) {
    // Jungle's second wave is the poacher hunters' spawner: its NPCs are tagged
    // Enemy, so the level is clean; a spawner that keeps the poachers'
    // template tag, or sends no one, is not.
    EXPECT_EQ(Joined(Check("Jungle")), "");
    std::ofstream(assets / "templates" / "stray_hunters.json")
        << R"({"name": "StrayHunters", "components": [{"kind": "NpcSpawner", "fields":
              {"npcTemplate": "npc_poacher", "spawnCount": 0, "huntPlayer": true, "spawnOnStart": false}}]})";
    Json scene = ReadScene("Jungle");
    // Index 1 is the second wave, the same index the messages below show as waves[1].
    Json& fields = (*Named(scene["objects"], "WaveSpawner"))["components"][0]["fields"];
    fields["waves"][1]["enemy"] = "stray_hunters";
    WriteScene("Jungle", scene);
    const std::string all = Joined(Check("Jungle"));
    const std::string at =
        "Jungle: WaveSpawner:WaveSpawner.waves[1] 'Poacher hunters': NPC spawner template 'stray_hunters'";
    // One template carries three faults, and each must be reported. It sets no spawnTag, which is
    // why the last message speaks of 'Untagged'.
    for (const std::string& line :
         {at + " does not spawn on start (spawnOnStart false), so it sends no one\n", at + " sends 0 NPCs\n",
          at + " tags its NPCs 'Untagged', so the wave would end before they are down (spawnTag Enemy wanted)\n"})
        EXPECT_NE(all.find(line), std::string::npos) << line << "\nin:\n" << all;
}

TEST_F(LevelCheckTest, ALevelWithoutItsSharedPartsReportsWhatIsMissing) {
    // Bare ground: no GameManager, HUD, player, waypoints or waves.
    Json scene = ReadScene("Tropical");
    // Collected into a separate array because the loop still reads scene["objects"], which is
    // replaced only afterwards.
    Json kept = Json::array();
    for (const Json& o : scene["objects"])
        if (o.value("name", "") == "Terrain") kept.push_back(o);
    scene["objects"] = kept;
    scene["name"] = "Bare";
    WriteScene("Bare", scene);
    // Bare is a new scene name, so it needs an entry in the build list besides its own file.
    AddToBuildList("Bare");
    const std::string all = Joined(Check("Bare"));
    // Only the presence of these lines is checked, not the total, so other complaints about the
    // empty level do not fail the test.
    for (const char* line :
         {"Bare: no active object 'GameManager'", "Bare: 0 active objects tagged 'Player' (one wanted)\n",
          "Bare: 0 active objects tagged 'MainCamera' (one wanted)\n", "Bare: 0 WaveSpawner components (one wanted)\n",
          "Bare: no active roam waypoints Waypoint1, Waypoint2,"})
        EXPECT_NE(all.find(line), std::string::npos) << line << "\nin:\n" << all;
}

TEST_F(LevelCheckTest, ALevelThatDoesNotLoadIsOneLineWithTheLoadError) {
    Json scene = ReadScene("Desert");
    // Added to an otherwise untouched level, so the unknown template is the only reason for the
    // load to fail.
    scene["objects"].push_back({{"template", "no_such_template"}});
    WriteScene("Desert", scene);
    const std::vector<std::string> problems = Check("Desert");
    // Exactly one line means that the other checks add nothing after a failed load.
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(problems[0].rfind("Desert: does not load: ", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find("no_such_template"), std::string::npos) << problems[0];
}

// No assets root is set here, so the command runs on the default assets, and this test fails if a
// shipped level gains a problem.
TEST(LevelCheckCommand, ExitsOneWithProblemsZeroWithoutAndTwoForAnUnknownScene) {
    testsupport::TempDir dir;
    app::GameOptions o;
    o.prefsPath = (dir.path / "prefs.json").string();
    std::ostringstream out, err;
    EXPECT_EQ(app::RunLevelCheck("all", o, out, err), 0) << out.str();
    EXPECT_EQ(out.str(), "");
    // The summary goes to the error stream even when there is nothing to report, which keeps the
    // output stream empty for a clean run.
    EXPECT_NE(err.str().find(" problem(s)"), std::string::npos);
    EXPECT_EQ(app::RunLevelCheck("Atlantis", o, out, err), 2);
    // The menu is not a level: its missing level parts are problems.
    EXPECT_EQ(app::RunLevelCheck("Inventory", o, out, err), 1);
}

}  // namespace
