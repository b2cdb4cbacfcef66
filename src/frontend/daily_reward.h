// DailyReward: the menu's reward panel. Pays coins once per waiting period,
// over a cycle of seven claims, through the progress store. The time of the
// last claim ("LastRewarded", decimal ticks of the local wall clock) and the
// day counter ("day", 0..6) live in the preferences; everything else is
// recomputed every frame.
//
// Relies on: the engine's local wall clock (100-ns ticks since 0001-01-01,
// local time), the UI service to move the claim button onto a day slot, and
// level::ScoreManager::Instance to pay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/ui/button.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/text.h"

namespace frontend {

class DailyReward : public eng::Component {
public:
    int32_t secondsToWait = 10;
    bool canGetReward = true;
    eng::Ref<eng::Button> rewardButton;
    eng::Ref<eng::Text> displayText;
    std::vector<eng::Ref<eng::Image>> DayButton;
    std::vector<eng::Ref<eng::Text>> daytext;
    eng::ObjectRef RewardPanel;
    eng::Ref<eng::Image> Flare;
    std::string AvailableSprite;
    std::string NtAvailaableSprite;
    eng::Ref<eng::Image> MenurewardBtn;
    eng::ObjectRef MnebtnFlare;

    // Coins by the value of "day" after a claim has advanced it; day 6 pays nothing.
    static constexpr int32_t kCoinsByDay[] = {2000, 2000, 3000, 4000, 5000, 6000};
    static constexpr int32_t kDaysInCycle = 7;

    static void Describe(eng::TypeBuilder<DailyReward>& t);

    void Start() override;
    void Update() override;

    bool CanGetReward();
    void GetReward();
    void Reward(int32_t day);
    void UpdateDay();

private:
    void ShowCountdown();
    static void SetActive(const eng::ObjectRef& obj, bool active);

    uint64_t lastRewarded = 0;
    uint64_t difference = 0;
    uint64_t milisec = 0;
    float milisecToWait = 0;
    float secondsLeft = 0;
};

// "LastRewarded" as stored: unsigned decimal digits only, within 64 bits.
// Anything else (a sign, spaces, other characters, too many digits, empty)
// reads as absent.
std::optional<uint64_t> ParseRewardTicks(std::string_view text);

// The countdown line for `secondsLeft` (not negative): "HHh MMm SSs", each
// part at least two digits, seconds rounded half away from zero, so 59.6 s
// reads "00h 00m 60s". Writes into `out`, reusing its buffer.
void FormatCountdown(float secondsLeft, std::string& out);

}  // namespace frontend
