#include "app/demo.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(Demo, AutopilotCompletesAWaveAndIsPaidForTheKills) {
    app::DemoOptions o;
    o.seconds = 60;
    o.quiet = true;
    std::ostringstream out;
    app::DemoResult r = app::RunDemo(o, out);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GE(r.wavesCompleted, 1);
    EXPECT_GE(r.kills, 3);
    EXPECT_EQ(r.coins, 20 * r.kills);  // every dinosaur pays 20 coins, once
    EXPECT_GT(r.shots, 0);
    EXPECT_EQ(r.frames, 3600);
}

TEST(Demo, PrintsProgressAndASummary) {
    app::DemoOptions o;
    o.seconds = 2;
    std::ostringstream out;
    ASSERT_TRUE(app::RunDemo(o, out).ok);
    const std::string text = out.str();
    EXPECT_NE(text.find("wave 1 | creatures left"), std::string::npos) << text;
    EXPECT_NE(text.find("demo: "), std::string::npos) << text;
    EXPECT_NE(text.find("x real time"), std::string::npos) << text;
}
