// The daily reward on the real menu scene, driven through the headless
// console the way a person would, with the game restarted in between.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

#ifdef PRIMEVAL_BINARY

namespace {

using Json = nlohmann::json;

// Runs the game once on `prefs` with `script`; one answer per command.
std::vector<Json> RunGame(const testsupport::TempDir& dir, const std::string& script) {
    // The temporary stream is destroyed at the end of this statement, which closes the file, so
    // the whole script is on disk before the game starts. Each call overwrites the script of the
    // one before.
    const std::string scriptPath = dir / "script.txt";
    std::ofstream(scriptPath) << script;
    // Calls with the same directory name the same preference file, which is how a second run sees
    // what the first one saved. Standard error is dropped, so the pipe carries standard output
    // alone.
    const std::string cmd = std::string(PRIMEVAL_BINARY) + " --headless --prefs " + (dir / "prefs.json") +
                            " --script " + scriptPath + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    EXPECT_NE(p, nullptr);
    // A function that returns a value can't use ASSERT, so it returns an empty list and the
    // caller's size check stops the test.
    if (!p) return {};
    std::string out;
    // The output is read to its end before pclose, so the game can't block on a full pipe while
    // the test waits for it to exit.
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    // pclose waits for the game and returns a wait status, from which the exit code is taken; a
    // failure prints the output collected so far.
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0) << out;
    std::vector<Json> answers;
    std::istringstream lines(out);
    // Each line has to be a complete JSON value, because parse throws on anything else. An
    // answer's index is its command's position in the script, counted from 0.
    for (std::string l; std::getline(lines, l);) answers.push_back(Json::parse(l));
    return answers;
}

constexpr const char* kBox = "Canvas/RewardPanel/RewardBox";

TEST(InventoryDailyReward, ClaimADayLaterAgainAndTheGameRemembersAfterARestart) {
    testsupport::TempDir dir;
    // Two commands, so each use takes up two answers; the frame lets the claim settle before the
    // preferences are read.
    const std::string claim = std::string("click ") + kBox + "/Claim\nframes 1\n";
    // The numbers at the right are answer indices. A command added or removed here shifts every
    // later index and the expected total of 17.
    const std::vector<Json> first = RunGame(dir, std::string("clock set 2026-12-24T08:00:00\n"
                                                             "load Inventory\n"
                                                             "frames 1\n"
                                                             "get Canvas/RewardPanel.active\n") +  // 3
                                                     claim +                                       // 4, 5
                                                     "pref get HightScore\n"                       // 6
                                                     "pref get day\n"                              // 7
                                                     "clock advance 86400\n"
                                                     "frames 1\n"
                                                     "get MenuExtras/DailyReward:DailyReward.canGetReward\n"  // 10
                                                     "clock advance 1\n"
                                                     "frames 1\n" +
                                                     claim +                  // 13, 14
                                                     "pref get HightScore\n"  // 15
                                                     "pref get day\n");       // 16
    // An ASSERT, because the fixed indices below would read past the end of a shorter list.
    ASSERT_EQ(first.size(), 17u);
    for (const Json& a : first) EXPECT_TRUE(a.value("ok", false)) << a.dump();
    EXPECT_EQ(first[3]["value"], true);  // a fresh install opens the panel
    EXPECT_EQ(first[6]["value"], 2000);
    EXPECT_EQ(first[7]["value"], 1);
    EXPECT_EQ(first[10]["value"], false);  // exactly a day is not yet enough
    // The second claim adds 3000 to the 2000 of the first, as the day counter moves from 1 to 2.
    EXPECT_EQ(first[15]["value"], 5000);
    EXPECT_EQ(first[16]["value"], 2);

    // The last claim was made 86401 seconds after the first start time, at 08:00:01 on the 25th.
    // Starting this run at 08:00:02 leaves 86399 of the 86400 seconds, hence the 23h 59m 59s
    // below.
    const std::vector<Json> second = RunGame(dir, std::string("clock set 2026-12-25T08:00:02\n"
                                                              "load Inventory\n"
                                                              "frames 1\n"
                                                              "pref get HightScore\n"                 // 3
                                                              "pref get day\n"                        // 4
                                                              "get Canvas/CoinBar/Coins:Text.text\n"  // 5
                                                              "get Canvas/RewardPanel.active\n"       // 6
                                                              "get ") +
                                                      kBox +
                                                      "/RewardLine:Text.text\n"  // 7
                                                      "get " +
                                                      kBox +
                                                      "/Day1/Day1Caption:Text.text\n"  // 8
                                                      "get " +
                                                      kBox + "/Day2/Day2Caption:Text.text\n");  // 9
    ASSERT_EQ(second.size(), 10u);
    EXPECT_EQ(second[3]["value"], 5000);
    EXPECT_EQ(second[4]["value"], 2);
    EXPECT_EQ(second[5]["value"], "5000");
    EXPECT_EQ(second[6]["value"], false);  // nothing to claim: the panel stays shut
    EXPECT_EQ(second[7]["value"], "23h 59m 59s");
    // With the stored day at 2, slot 1 lies behind the counter and reads as collected, while slot
    // 2 is the current one and has an empty caption.
    EXPECT_EQ(second[8]["value"], "COLLECTED");
    EXPECT_EQ(second[9]["value"], "");
}

}  // namespace

#endif
