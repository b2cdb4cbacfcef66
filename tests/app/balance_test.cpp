// Balance runs: the arguments, the skill profiles, and repeatability — the
// same seed plays the same run, in process and through the command.
#include "app/balance.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "support/temp_dir.h"

namespace {

// A file that cannot be opened comes back as an empty text, not as an error, so callers that need
// the file must check its content.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits at white space only and knows no quotes, so an argument holding a space cannot be written
// in the case table.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

TEST(BalanceArguments, AreCheckedOneByOne) {
    // The refused lines carry a valid --runs unless --runs is what they test, so the message
    // expected is about the argument under test. 2.5 and 1e300 check that a number which is not a
    // usable count is refused, not rounded or cut.
    const struct {
        const char* line;
        const char* error;  // empty: accepted
    } cases[] = {
        {"--balance --runs 4", ""},
        {"--balance --scene Desert --runs 200 --jobs 8 --skill expert --seconds 600 --seed 7 --out x", ""},
        {"--balance", "--balance needs --runs N"},
        {"--balance --runs 0", "--runs needs a whole number of runs"},
        {"--balance --runs 2.5", "--runs needs a whole number of runs"},
        {"--balance --runs 1e300", "--runs needs a whole number of runs"},
        {"--balance --runs 3 --jobs 0", "--jobs needs a whole number of workers"},
        {"--balance --runs 3 --seconds -1", "--seconds needs game seconds above 0"},
        {"--balance --runs 3 --seconds nan", "--seconds needs game seconds above 0"},
        {"--balance --runs 3 --seed -2", "--seed needs a whole number"},
        {"--balance --runs 3 --skill", "--skill needs a value"},
        {"--balance --runs 3 --frobnicate", "unknown argument '--frobnicate' for --balance"},
    };
    for (const auto& c : cases) {
        std::string err;
        const auto o = app::ParseBalanceArguments(Words(c.line), err);
        if (*c.error == '\0') {
            EXPECT_TRUE(o.has_value()) << c.line << ": " << err;
        } else {
            EXPECT_FALSE(o.has_value()) << c.line;
            EXPECT_NE(err.find(c.error), std::string::npos) << c.line << " -> " << err;
        }
    }
    // Gives only the run count and the seed, so the skill and scene checked below are the
    // defaults.
    std::string err;
    const auto o = app::ParseBalanceArguments(Words("--balance --runs 200 --seed 7"), err);
    // Must stop the test on failure, because the optional is dereferenced next.
    ASSERT_TRUE(o);
    EXPECT_EQ(o->runs, 200);
    EXPECT_EQ(o->firstSeed, 7u);
    EXPECT_EQ(o->skill, "average");
    EXPECT_EQ(o->scene, "Tropical");
}

TEST(SkillProfiles, TheShippedThreeLoadAndBadFilesSayWhere) {
    std::vector<app::SkillProfile> profiles;
    std::string err;
    ASSERT_TRUE(app::LoadSkillProfiles(app::SkillProfilesPath(PRIMEVAL_ASSETS), profiles, err)) << err;
    // The order matters beyond this test: the run tests below take profiles[1] as the average
    // player and profiles[2] as the expert, by position.
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[0].name, "novice");
    EXPECT_EQ(profiles[1].name, "average");
    EXPECT_EQ(profiles[2].name, "expert");
    // Better players react faster, aim truer and go for the head more.
    EXPECT_GT(profiles[0].reactionSeconds, profiles[2].reactionSeconds);
    EXPECT_GT(profiles[0].aimErrorDegrees, profiles[2].aimErrorDegrees);
    EXPECT_LT(profiles[0].headShotShare, profiles[2].headShotShare);

    testsupport::TempDir dir;
    // Profiles are counted from 0, so the second "a" is reported at profiles[1]. Once a profile
    // has a name, the faults in its values quote it next to the index. A misspelt field such as
    // "aimError" is refused too, not ignored.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{", "not valid JSON"},
        {"{\"profiles\": {}}", "expected {\"profiles\": [ … ]}"},
        {"{\"profiles\": []}", "no profiles"},
        {"{\"profiles\": [{\"reactionSeconds\": 1}]}", "profiles[0]: needs a name"},
        {"{\"profiles\": [{\"name\": \"a\", \"aimError\": 1}]}", "profiles[0]: "},
        {"{\"profiles\": [{\"name\": \"a\", \"reactionSeconds\": \"slow\"}]}", "profiles[0]: "},
        {"{\"profiles\": [{\"name\": \"a\", \"headShotShare\": 1.5}]}", "profiles[0] ('a')"},
        {"{\"profiles\": [{\"name\": \"a\", \"turnDegreesPerSecond\": 0}]}", "profiles[0] ('a')"},
        {"{\"profiles\": [{\"name\": \"a\"}, {\"name\": \"a\"}]}", "profiles[1]: a second profile named 'a'"},
    };
    for (const auto& c : cases) {
        // Every case overwrites the same file. The temporary stream closes at the end of its
        // statement, so the loader reads the whole new text.
        const std::string path = dir / "skills.json";
        std::ofstream(path) << c.text;
        EXPECT_FALSE(app::LoadSkillProfiles(path, profiles, err)) << c.text;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.text << " -> " << err;
        // Whatever the fault, the message has to hold the path of the file.
        EXPECT_NE(err.find(path), std::string::npos) << err;
    }
    EXPECT_FALSE(app::LoadSkillProfiles(dir / "missing.json", profiles, err));
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
}

TEST(BalanceRun, TheSameSeedPlaysTheSameRunAndAnotherSeedAnother) {
    std::vector<app::SkillProfile> profiles;
    std::string err;
    ASSERT_TRUE(app::LoadSkillProfiles(app::SkillProfilesPath(PRIMEVAL_ASSETS), profiles, err)) << err;
    app::BalanceOptions o;
    o.assetsRoot = PRIMEVAL_ASSETS;
    o.seconds = 75;
    // Plays one run as the expert and returns its rows together with their CSV text, which is what
    // the repeat checks compare. It uses EXPECT because ASSERT cannot stand in a function that
    // returns a value. It reads o by reference, so a later change to the options would affect
    // later calls.
    auto play = [&](uint64_t seed) {
        std::vector<app::BalanceRow> rows;
        EXPECT_TRUE(app::PlayBalanceRun(o, profiles[2], seed, rows, err)) << err;
        std::string csv;
        for (const app::BalanceRow& r : rows) csv += app::BalanceCsvLine(r) + "\n";
        return std::make_pair(rows, csv);
    };
    const auto [rows, first] = play(3);
    // An ASSERT, since rows[0] is read by all the checks after it.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].wave, 1);
    EXPECT_TRUE(rows[0].cleared) << first;  // an expert clears the opening wave well inside 75 s
    EXPECT_GT(rows[0].timeToClear, 0);
    EXPECT_GT(rows[0].hits, 0);
    EXPECT_LE(rows[0].hits, rows[0].shots);
    EXPECT_GT(rows[0].coins, 0);
    // Plays seed 3 again in the same process, so state left over from the first run would show up
    // as a different text. Seed 4 must differ, which proves that the seed is really used.
    EXPECT_EQ(play(3).second, first);
    EXPECT_NE(play(4).second, first);

    // Changed only after the last call of play, which shares these options.
    o.scene = "NoSuchLevel";
    std::vector<app::BalanceRow> none;
    EXPECT_FALSE(app::PlayBalanceRun(o, profiles[1], 1, none, err));
    EXPECT_NE(err.find("NoSuchLevel"), std::string::npos) << err;
}

// Seed 9 used to stall in Jungle's second wave: one hunter stopped for good
// among the trees (tests/npc/jungle_hunters_test.cpp), and the autopilot,
// which took only dinosaurs and hostile enemies for targets, never fired at
// either hunter (the rangers fought them) nor went looking for the one left.
// Now the wave ends, and the player's own shots count in it.
TEST(BalanceRun, JunglesHuntersWaveOfSeed9EndsAndTheAutopilotFightsTheHunters) {
    std::vector<app::SkillProfile> profiles;
    std::string err;
    ASSERT_TRUE(app::LoadSkillProfiles(app::SkillProfilesPath(PRIMEVAL_ASSETS), profiles, err)) << err;
    app::BalanceOptions o;
    o.assetsRoot = PRIMEVAL_ASSETS;
    o.scene = "Jungle";
    // Game seconds, which have to cover the first wave and the whole of the second for the row
    // below to count as cleared.
    o.seconds = 200;
    std::vector<app::BalanceRow> rows;
    ASSERT_TRUE(app::PlayBalanceRun(o, profiles[1], 9, rows, err)) << err;
    // The second wave is rows[1], so fewer than two rows must end the test here.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1].wave, 2);
    EXPECT_TRUE(rows[1].cleared) << app::BalanceCsvLine(rows[1]);
    EXPECT_GT(rows[1].hits, 0) << app::BalanceCsvLine(rows[1]);
}

#ifdef PRIMEVAL_BINARY
namespace {

// Joins standard error to standard output, so messages from either can be searched in one text.
// args reaches the shell as written, and callers quote their paths. The result is the exit status,
// or -1 if the command could not be started.
int RunCommand(const std::string& args, std::string& out) {
    const std::string cmd = std::string("'") + PRIMEVAL_BINARY + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf{};
    // The caller passes the same text to several runs, so it is emptied to hold this run's output
    // alone.
    out.clear();
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    return WEXITSTATUS(pclose(p));
}

}  // namespace

TEST(BalanceCommand, TwoInvocationsWithTheSameSeedsWriteTheSameFiles) {
    testsupport::TempDir dir;
    // Three runs from seed 11 use seeds 11, 12 and 13. With two jobs they may finish in any order,
    // so equal files also show that the order of the rows does not depend on which worker is done
    // first.
    const std::string common = "--balance --assets '" + std::string(PRIMEVAL_ASSETS) +
                               "' --scene Tropical --runs 3 --jobs 2 --seconds 45 --skill novice --no-charts --seed 11";
    std::string out;
    ASSERT_EQ(RunCommand(common + " --out '" + (dir / "a") + "'", out), 0) << out;
    EXPECT_NE(out.find("3 run(s), seeds 11-13"), std::string::npos) << out;
    EXPECT_NE(out.find("3/3 runs"), std::string::npos) << out;  // the progress line
    ASSERT_EQ(RunCommand(common + " --out '" + (dir / "b") + "'", out), 0) << out;
    const std::string a = ReadFile(dir / "a/runs.csv");
    // rfind with position 0 can match only at the very start, so this checks that the file begins
    // with the header. It also rules out an empty text, which is what ReadFile gives for a missing
    // file.
    EXPECT_EQ(a.rfind(app::BalanceCsvHeader(), 0), 0u) << a;
    // One line end for the header and at least one row for each of the three runs make four or
    // more.
    EXPECT_GT(std::count(a.begin(), a.end(), '\n'), 3) << a;  // every run reaches a wave
    EXPECT_EQ(ReadFile(dir / "b/runs.csv"), a);
    EXPECT_EQ(ReadFile(dir / "b/summary.csv"), ReadFile(dir / "a/summary.csv"));

    // An unknown skill is refused as a bad argument, with code 2 and the list of valid names. An
    // unknown scene, below, gives code 1 instead.
    EXPECT_EQ(RunCommand("--balance --runs 2 --skill godlike --out '" + (dir / "c") + "'", out), 2);
    EXPECT_NE(out.find("no skill profile 'godlike' (there are: novice, average, expert)"), std::string::npos) << out;
    EXPECT_EQ(RunCommand("--balance --runs 2 --scene Atlantis --no-charts --out '" + (dir / "d") + "'", out), 1);
    EXPECT_NE(out.find("Atlantis"), std::string::npos) << out;
}
#endif
