#include "reward_fixture.h"

#include "platform/services/ui/platform_service.h"

using namespace rewardtest;

namespace {

const char* const kLinks[] = {"https://example.com/raptor-run", "https://example.com/jurassic-jeep",
                              "https://example.com/fossil-dig"};

class CrossPromoTest : public RewardTest {
protected:
    void Open() {
        Run("load PromoPanels");
        Frames(1);
    }
    // Which entries of a panel are shown, as "100" for the first of three.
    std::string Shown(const std::string& panel, int entries) {
        std::string s;
        for (int i = 0; i < entries; ++i) s += Active("Canvas/" + panel + "/Game" + std::to_string(i)) ? '1' : '0';
        return s;
    }
    const std::vector<std::string>& Links() { return engine->service<eng::PlatformService>()->openedLinks(); }
};

TEST_F(CrossPromoTest, FollowingALinkMovesTheRingFlushesAndOpensTheLink) {
    Open();
    EXPECT_EQ(Shown("Promo3", 3), "100");  // fresh install: entry 0
    struct Step {
        int click;
        int stored;
        const char* shown;
    };
    const Step steps[] = {{0, 1, "010"}, {1, 2, "001"}, {2, 0, "100"}};
    for (const Step& s : steps) {
        SCOPED_TRACE("entry " + std::to_string(s.click));
        const uint64_t writes = engine->prefs().WriteCount();
        Run("click Canvas/Promo3/Game" + std::to_string(s.click) + "/Download");
        EXPECT_EQ(Pref("CrossEnable"), s.stored);
        EXPECT_EQ(Shown("Promo3", 3), s.shown);
        EXPECT_EQ(engine->prefs().WriteCount(), writes + 1);  // every click reaches storage
        EXPECT_FALSE(engine->prefs().IsDirty());
        EXPECT_EQ(Links().back(), kLinks[s.click]);
        EXPECT_GE(LogCount(std::to_string(s.stored)), 1u);
    }
    EXPECT_EQ(Links().size(), 3u);
    // The index is shared: a panel created later (and after a restart) shows the stored entry.
    Run("click Canvas/Promo3/Game0/Download");
    Boot();
    Open();
    EXPECT_EQ(Shown("Promo3", 3), "010");
    Run("set Canvas/Promo2.active true");
    EXPECT_EQ(Shown("Promo2", 2), "01");
}

TEST_F(CrossPromoTest, AStoredIndexThatDoesNotFitLeavesThePanelAsBuilt) {
    for (const char* stored : {"3", "-1"}) {
        SCOPED_TRACE(stored);
        Boot();
        Run(std::string("pref set CrossEnable ") + stored);
        Open();
        // Neither fits the three-entry panel either.
        EXPECT_EQ(LogCount("Nothing"), 1u);
        EXPECT_EQ(Shown("Promo3", 3), "111");
        // Two entries, created while the index points past them.
        Run("set Canvas/Promo2.active true");
        EXPECT_EQ(LogCount("Nothing"), 2u);
        EXPECT_EQ(Shown("Promo2", 2), "11");  // as the scene built them
        // Its first link sets the index back to 0.
        Run("click Canvas/Promo2/Game1/Download");
        EXPECT_EQ(Pref("CrossEnable"), 0);
        EXPECT_EQ(Shown("Promo2", 2), "10");
    }
}

TEST_F(CrossPromoTest, ALinkThePlatformRefusesIsNotOpenedButTheRingStillMoves) {
    Open();
    for (const char* bad : {"\"javascript:alert(1)\"", "\"https://x.test/a b\"", "\"--help\"", "\"\""}) {
        SCOPED_TRACE(bad);
        const int before = Pref("CrossEnable").is_null() ? 0 : Pref("CrossEnable").get<int>();
        Run(std::string("call Canvas/Promo3:CrossPromoManager.DownloadGame ") + bad);
        EXPECT_EQ(Pref("CrossEnable"), (before + 1) % 3);
    }
    EXPECT_TRUE(Links().empty());
}

}  // namespace
