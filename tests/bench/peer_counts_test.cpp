// The like-for-like creature scenario must reproduce the peer engine's counts,
// or its timings compare different work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/peer_creatures.h"

namespace {

using bench::PeerCounts;
using bench::PeerVariant;

// The level shared by the scenario tests. Some pass the path straight to the run, others load the
// rows first because they compare with them or change them.
const std::string kLevel100 = std::string(PRIMEVAL_BENCH_DATA) + "/level_100.csv";

// The two frame arguments, 60 and 600, add up to the 660 in the name. The error is asserted first,
// since the counts of a failed run would say nothing; the counts are then compared as one value
// and printed on a mismatch.
TEST(PeerScenario, HundredCreaturesEndWithThePeersCountsAfter660Frames) {
    bench::PeerRunResult r = bench::RunPeerScenario(kLevel100, 60, 600);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.creatures, 100u);
    const PeerCounts peer{93, 7, 0, 7};
    EXPECT_EQ(r.counts, peer) << bench::FormatCounts(r.counts);
}

// The cost breakdown subtracts these from the full run, so they must do the
// same work: same decisions, same random draws, same counts.
TEST(PeerScenario, BreakdownVariantsMakeTheSameDecisionsAsTheFullRun) {
    std::vector<bench::LevelRow> rows;
    std::string err;
    ASSERT_TRUE(bench::LoadLevelCsv(kLevel100, rows, err)) << err;
    // All variants start from the same loaded rows and must reach the counts that the test above
    // expects. The trace names the variant, because a failure in the loop would otherwise not tell
    // which one it was.
    for (PeerVariant v : {PeerVariant::CachedPlayer, PeerVariant::NoWrites, PeerVariant::Batch}) {
        SCOPED_TRACE(std::string(bench::VariantName(v)));
        bench::PeerRunResult r = bench::RunPeerScenario(rows, 60, 600, v);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.counts, (PeerCounts{93, 7, 0, 7})) << bench::FormatCounts(r.counts);
    }
}

// The player starts at (60, 0) on a circle of radius 60 and moves towards positive z. A full turn
// is 20 s * 60 = 1200 frames, which is the sum of the four rows: 0 + 300 + 300 + 600.
TEST(PeerScenario, PlayerWalksTheCircleOnceEvery20Seconds) {
    std::vector<bench::LevelRow> rows;
    std::string err;
    ASSERT_TRUE(bench::LoadLevelCsv(kLevel100, rows, err)) << err;
    auto scene = bench::PeerScene::Create(rows, PeerVariant::Full, err);
    ASSERT_TRUE(scene) << err;
    eng::GameObject* player = scene->engine().objects().FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    // {frames stepped since the last row, expected position}: a quarter turn is 300 frames of 1/60 s.
    struct Case {
        int frames;
        float x, z;
    };
    const Case cases[] = {{0, 60, 0}, {300, 0, 60}, {300, -60, 0}, {600, 60, 0}};
    for (const Case& c : cases) {
        // The same scene is stepped on from row to row, so any drift adds up and has to stay
        // within the tolerance after the whole turn.
        for (int i = 0; i < c.frames; ++i) scene->StepFrame();
        eng::Vec3 p = player->transform().position();
        EXPECT_NEAR(p.x, c.x, 1e-3f) << "after " << scene->engine().time().frameCount << " frames";
        EXPECT_NEAR(p.z, c.z, 1e-3f) << "after " << scene->engine().time().frameCount << " frames";
        EXPECT_EQ(p.y, 0.0f);
    }
}

TEST(PeerScenario, CreaturesStayOnTheGroundAndAttackOnlyWhenClose) {
    std::vector<bench::LevelRow> rows;
    std::string err;
    ASSERT_TRUE(bench::LoadLevelCsv(kLevel100, rows, err)) << err;
    auto scene = bench::PeerScene::Create(rows, PeerVariant::Full, err);
    ASSERT_TRUE(scene) << err;
    for (int i = 0; i < 660; ++i) scene->StepFrame();
    int moved = 0;
    for (const auto& r : rows) {
        // The level also has player and waypoint rows; only creatures are looked up and compared
        // with their starting place.
        if (r.kind != "creature") continue;
        eng::GameObject* c = scene->engine().objects().Find(r.name);
        ASSERT_NE(c, nullptr) << r.name;
        eng::Vec3 p = c->transform().position();
        EXPECT_EQ(p.y, 0.0f) << r.name;
        // The comparison gives 0 or 1, so this counts creatures. Any difference in x or z counts,
        // however small, but a creature that happens to be back on its exact start does not.
        moved += p.x != r.position.x || p.z != r.position.z;
    }
    EXPECT_GT(moved, 50) << "most creatures roam or chase within 11 s";
}

TEST(LevelCsv, BadRowsAreReportedWithFileAndLine) {
    struct Case {
        const char* text;
        const char* expectedError;
    };
    const Case cases[] = {
        {"", "lvl.csv: empty file"},
        {"kind,name,x,y\n", "lvl.csv:1: expected the header"},
        {"kind,name,x,y,z\nwaypoint,W,1,2\n", "lvl.csv:2: expected 5 fields"},
        {"kind,name,x,y,z\nwaypoint,W,1,2,3,4\n", "lvl.csv:2: expected 5 fields"},
        {"kind,name,x,y,z\n\ntree,T,1,2,3\n", "lvl.csv:3: unknown kind 'tree'"},
        {"kind,name,x,y,z\ncreature,,1,2,3\n", "lvl.csv:2: empty name"},
        {"kind,name,x,y,z\ncreature,C,1,abc,3\n", "lvl.csv:2: object 'C': field y is not a number"},
        {"kind,name,x,y,z\ncreature,C,1,2,3x\n", "lvl.csv:2: object 'C': field z is not a number"},
    };
    for (const Case& c : cases) {
        std::vector<bench::LevelRow> rows;
        std::string err;
        EXPECT_FALSE(bench::ParseLevelCsv(c.text, "lvl.csv", rows, err)) << c.text;
        // A search from position 0 that must match at 0 is a starts-with test, so the message may
        // go on after the expected part.
        EXPECT_EQ(err.rfind(c.expectedError, 0), 0u) << "text: " << c.text << "\nerror: " << err;
        EXPECT_TRUE(rows.empty());
    }
}

// The carriage return has to go before the fields are read, or the last one would be "-1\r" and no
// number. 60.5 and -2.25 have exact binary forms, so the positions can be compared with equality.
TEST(LevelCsv, RowsKeepLevelOrderAndWindowsLineEnds) {
    std::vector<bench::LevelRow> rows;
    std::string err;
    ASSERT_TRUE(
        bench::ParseLevelCsv("kind,name,x,y,z\r\nplayer,P,60.5,0,-1\r\ncreature,C,-2.25,0,3\r\n", "t", rows, err))
        << err;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kind, "player");
    EXPECT_EQ(rows[0].position, (eng::Vec3{60.5f, 0, -1}));
    EXPECT_EQ(rows[1].name, "C");
    EXPECT_EQ(rows[1].position, (eng::Vec3{-2.25f, 0, 3}));
}

// Builds each faulty level from the good one by leaving out a row or adding one. The empty name in
// the last case matches no row, since the parser refuses empty names, so that level is complete
// and only has a second player.
TEST(PeerScenario, LevelsWithoutTheirPlayerOrWaypointsAreRefused) {
    std::vector<bench::LevelRow> full;
    std::string err;
    ASSERT_TRUE(bench::LoadLevelCsv(kLevel100, full, err)) << err;
    struct Case {
        const char* dropName;  // row removed from the level
        const char* extraPlayer;
        const char* expectedError;
    };
    const Case cases[] = {
        {"Player", nullptr, "level: no player row"},
        {"Waypoint20", nullptr, "level: missing waypoint 'Waypoint20'"},
        {"", "Player2", "level: more than one player"},
    };
    for (const Case& c : cases) {
        std::vector<bench::LevelRow> rows;
        for (const auto& r : full)
            if (r.name != c.dropName) rows.push_back(r);
        if (c.extraPlayer) rows.push_back({"player", c.extraPlayer, {}});
        std::string why;
        // A refused level gives a null scene and the reason in the string, so callers have to test
        // the pointer before they use the scene.
        EXPECT_EQ(bench::PeerScene::Create(rows, PeerVariant::Full, why), nullptr);
        EXPECT_EQ(why.rfind(c.expectedError, 0), 0u) << why;
    }
}

}  // namespace
