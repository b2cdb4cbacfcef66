#include "reward_fixture.h"

#include <cstdint>
#include <limits>

#include "frontend/daily_reward.h"
#include "platform/core/wall_clock.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/ui_service.h"

using namespace rewardtest;

namespace {

constexpr const char* kPanel = "Canvas/RewardPanel";
constexpr const char* kClaim = "Canvas/RewardPanel/Claim";
constexpr const char* kLine = "Canvas/RewardPanel/Line";
constexpr const char* kStart = "2026-12-24T08:00:00";

class DailyRewardTest : public RewardTest {
protected:
    void Open() {
        Run(std::string("clock set ") + kStart);
        Run("load RewardMenu");
        Frames(1);
    }
    std::string Caption(int slot) { return Text(std::string(kPanel) + "/Day" + std::to_string(slot) + "/Caption"); }
    int Coins() { return Pref("HightScore").is_null() ? 0 : Pref("HightScore").get<int>(); }
    int Day() { return Pref("day").is_null() ? 0 : Pref("day").get<int>(); }
    bool Claimable() { return Value("Reward:DailyReward.canGetReward").get<bool>(); }
    bool Interactable() { return Value(std::string(kClaim) + ":Button.interactable").get<bool>(); }
    bool FlareOn() { return Component<eng::Image>(std::string(kClaim) + "/Flare")->enabled(); }
    // Claims through the panel's button, then lets a frame pass so the store
    // shows and saves the balance.
    void Claim() {
        Run(std::string("click ") + kClaim);
        Frames(1);
    }
    // The claim button sits on the slot when their pivots coincide.
    bool ButtonOnSlot(int slot) {
        auto* ui = engine->service<eng::UiService>();
        eng::Vec2 button, target;
        EXPECT_TRUE(ui->PivotOf(*engine->objects().FindByPath(kClaim), button));
        EXPECT_TRUE(
            ui->PivotOf(*engine->objects().FindByPath(std::string(kPanel) + "/Day" + std::to_string(slot)), target));
        return std::abs(button.x - target.x) < 0.01f && std::abs(button.y - target.y) < 0.01f;
    }
    void ExpectCaptionsForDay(int day) {
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            EXPECT_EQ(Caption(i), i < day ? "COLLECTED" : i == day ? "" : "WAIT FOR DAY");
        }
        EXPECT_TRUE(ButtonOnSlot(day));
    }
};

TEST_F(DailyRewardTest, FreshInstallOpensThePanelReadyToCollect) {
    Open();
    EXPECT_TRUE(Active(kPanel));
    EXPECT_TRUE(Claimable());
    EXPECT_EQ(Text(kLine), "COLLECT");
    EXPECT_TRUE(Interactable());
    EXPECT_TRUE(FlareOn());
    ExpectCaptionsForDay(0);
    EXPECT_EQ(Value("Canvas/MainMenu/RewardButton:Image.picture"), "gift_ready");
    EXPECT_TRUE(Active("Canvas/MainMenu/RewardButton/Glow"));
    EXPECT_TRUE(Pref("LastRewarded").is_null());
}

TEST_F(DailyRewardTest, ClaimsPayByTheCounterAfterItAdvancesAndWrapAfterSeven) {
    Open();
    struct Step {
        int day;
        int coins;
    };
    // The counter advances before the table is read, so day 6 pays nothing
    // and the seventh claim wraps to 0 and pays 2000.
    const Step steps[] = {{1, 2000}, {2, 3000}, {3, 4000}, {4, 5000}, {5, 6000}, {6, 0}, {0, 2000}, {1, 2000}};
    int balance = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("claim to day " + std::to_string(s.day));
        Claim();
        balance += s.coins;
        EXPECT_EQ(Day(), s.day);
        EXPECT_EQ(Coins(), balance);
        EXPECT_EQ(Text("Canvas/Coins"), std::to_string(balance));
        ExpectCaptionsForDay(s.day);
        // The countdown starts from the whole waiting period.
        EXPECT_FALSE(Claimable());
        EXPECT_FALSE(Interactable());
        EXPECT_FALSE(FlareOn());
        EXPECT_EQ(Text(kLine), "00h 00m 10s");
        EXPECT_EQ(Value("Canvas/MainMenu/RewardButton:Image.picture"), "gift_wait");
        EXPECT_FALSE(Active("Canvas/MainMenu/RewardButton/Glow"));
        // Claiming again too early does nothing, by the button or by a direct call.
        Refused(std::string("click ") + kClaim);
        Run("call Reward:DailyReward.GetReward");
        // Nor with a stale flag that says a claim is possible: the clock is asked again.
        Run("set Reward:DailyReward.canGetReward true");
        Run("call Reward:DailyReward.GetReward");
        Frames(1);
        EXPECT_EQ(Coins(), balance);
        EXPECT_EQ(Day(), s.day);
        Run("clock advance 11");
        Frames(1);
        EXPECT_TRUE(Claimable());
        EXPECT_EQ(Text(kLine), "COLLECT");
        // The main-menu button keeps its look until the menu opens again.
        EXPECT_EQ(Value("Canvas/MainMenu/RewardButton:Image.picture"), "gift_wait");
    }
    EXPECT_EQ(LogCount("We got our 'Daily' Reward!"), 8u);
    EXPECT_EQ(LogCount("given rewarded :6"), 1u);
}

TEST_F(DailyRewardTest, AClaimBecomesPossibleOnlyStrictlyAfterTheWaitingPeriod) {
    Open();
    Claim();
    const std::string claimedAt = Pref("LastRewarded").get<std::string>();
    EXPECT_EQ(claimedAt, Run(std::string("clock set ") + kStart)["ticks"].get<std::string>());
    struct Step {
        const char* advance;  // seconds
        bool claimable;
        const char* line;
    };
    const Step steps[] = {
        {"4.6", false, "00h 00m 05s"},        // 5.4 s left
        {"5.4", false, "00h 00m 00s"},        // exactly 10,000 ms
        {"0.0009999", false, "00h 00m 00s"},  // 9,999 ticks more: still 10,000 whole milliseconds
        {"0.0000001", true, "COLLECT"},       // 10,001 ms
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.advance);
        Run(std::string("clock advance ") + s.advance);
        Frames(1);
        EXPECT_EQ(Claimable(), s.claimable);
        EXPECT_EQ(Text(kLine), s.line);
    }
}

TEST_F(DailyRewardTest, ALongWaitingPeriodDoesNotWrapIntoAnOpenClaim) {
    Open();
    // 3,000,000 s x 1000 does not fit 32 bits; wrapped, it would be negative.
    Run("set Reward:DailyReward.secondsToWait 3000000");
    Claim();
    EXPECT_FALSE(Claimable());
    EXPECT_EQ(Text(kLine), "833h 20m 00s");
    Run("clock advance 2999999");
    Frames(1);
    EXPECT_FALSE(Claimable());
    Run("clock advance 2");
    Frames(1);
    EXPECT_TRUE(Claimable());
}

TEST_F(DailyRewardTest, AClockSetBackRestartsTheWaitInsteadOfPayingAgain) {
    Open();
    Run("set Reward:DailyReward.secondsToWait 86400");
    Claim();
    ASSERT_EQ(Coins(), 2000);
    // An hour back, before the claim: a wrapped difference would open a claim.
    const std::string back = Run("clock set 2026-12-24T07:00:00")["ticks"].get<std::string>();
    Frames(1);
    EXPECT_FALSE(Claimable());
    EXPECT_EQ(Text(kLine), "24h 00m 00s");
    EXPECT_EQ(Pref("LastRewarded"), back);
    // The clock put right again: an hour of the new period has passed, no more.
    Run(std::string("clock set ") + kStart);
    Frames(1);
    EXPECT_FALSE(Claimable());
    EXPECT_EQ(Text(kLine), "23h 00m 00s");
    Run("clock set 2026-12-25T07:00:01");
    Frames(1);
    EXPECT_TRUE(Claimable());
    Claim();
    EXPECT_EQ(Coins(), 5000);
    EXPECT_EQ(Day(), 2);
}

TEST_F(DailyRewardTest, StoredValuesThatDoNotReadAreHandledSafely) {
    struct Case {
        const char* name;
        const char* lastRewarded;  // JSON for `pref set`, or null for absent
        const char* day;           // JSON for `pref set`, or null for absent
        bool panelOpens;
        bool claimable;
        int dayAfterClaim;  // when claimable
    };
    const Case cases[] = {
        {"unreadable text", "\"abc\"", nullptr, true, true, 1},
        {"signed", "\"-5\"", nullptr, true, true, 1},
        {"beyond 64 bits", "\"18446744073709551616\"", nullptr, true, true, 1},
        {"an integer, not a text", "5", nullptr, true, true, 1},
        {"empty", "\"\"", nullptr, true, true, 1},
        // The far future (a clock that was wrong): the wait starts from now.
        {"the far future", "\"18446744073709551615\"", nullptr, false, false, 0},
        {"day past the cycle", nullptr, "9", true, true, 0},
        {"day below 0", nullptr, "-3", true, true, 0},
        {"day at the integer limit", nullptr, "2147483647", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        Run("pref delete LastRewarded");
        Run("pref delete day");
        Run("pref delete HightScore");
        if (c.lastRewarded) Run(std::string("pref set LastRewarded ") + c.lastRewarded);
        if (c.day) Run(std::string("pref set day ") + c.day);
        Open();
        EXPECT_EQ(Active(kPanel), c.panelOpens);
        EXPECT_EQ(Claimable(), c.claimable);
        if (!c.claimable) {
            EXPECT_EQ(Text(kLine), "00h 00m 10s");
            continue;
        }
        Claim();
        EXPECT_EQ(Day(), c.dayAfterClaim);
        EXPECT_EQ(Coins(), 2000);
        EXPECT_TRUE(ButtonOnSlot(c.dayAfterClaim));
    }
}

TEST(RewardTicks, ReadOnlyPlainUnsignedDecimalDigits) {
    const struct {
        const char* text;
        std::optional<uint64_t> value;
    } cases[] = {
        {"0", 0},
        {"639020736000000000", 639020736000000000ull},
        {"007", 7},
        {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,000", std::nullopt},
        {"1e5", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(frontend::ParseRewardTicks(c.text), c.value) << '"' << c.text << '"';
}

TEST(RewardCountdown, ReadsHoursMinutesAndRoundedSeconds) {
    const struct {
        float secondsLeft;
        const char* text;
    } cases[] = {
        {65.4f, "00h 01m 05s"},   {59.6f, "00h 00m 60s"},  // seconds round, minutes truncate
        {0.0f, "00h 00m 00s"},    {0.5f, "00h 00m 01s"},   // halves away from zero
        {3661.5f, "01h 01m 02s"}, {86400.0f, "24h 00m 00s"}, {359999.0f, "99h 59m 59s"}, {360000.0f, "100h 00m 00s"},
    };
    std::string out;
    for (const auto& c : cases) {
        frontend::FormatCountdown(c.secondsLeft, out);
        EXPECT_EQ(out, c.text) << c.secondsLeft;
    }
}

}  // namespace
