#include "frontend/daily_reward.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "level/pref_keys.h"
#include "level/score_manager.h"
#include "platform/engine/engine.h"
#include "platform/services/ui/ui_service.h"

namespace frontend {

namespace prefkeys = level::prefkeys;

void DailyReward::Describe(eng::TypeBuilder<DailyReward>& t) {
    t.field("secondsToWait", &DailyReward::secondsToWait);
    t.field("canGetReward", &DailyReward::canGetReward);
    t.field("rewardButton", &DailyReward::rewardButton);
    t.field("displayText", &DailyReward::displayText);
    t.field("DayButton", &DailyReward::DayButton);
    t.field("daytext", &DailyReward::daytext);
    t.state("lastRewarded", &DailyReward::lastRewarded);
    t.state("difference", &DailyReward::difference);
    t.state("milisec", &DailyReward::milisec);
    t.state("milisecToWait", &DailyReward::milisecToWait);
    t.state("secondsLeft", &DailyReward::secondsLeft);
    t.field("RewardPanel", &DailyReward::RewardPanel);
    t.field("Flare", &DailyReward::Flare);
    t.field("AvailableSprite", &DailyReward::AvailableSprite);
    t.field("NtAvailaableSprite", &DailyReward::NtAvailaableSprite);
    t.field("MenurewardBtn", &DailyReward::MenurewardBtn);
    t.field("MnebtnFlare", &DailyReward::MnebtnFlare);
    t.op("CanGetReward", &DailyReward::CanGetReward);
    t.op("GetReward", &DailyReward::GetReward);
    t.op("Reward", &DailyReward::Reward);
    t.op("UpdateDay", &DailyReward::UpdateDay);
}

std::optional<uint64_t> ParseRewardTicks(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || stop != end) return std::nullopt;  // out of range, or trailing characters
    return value;
}

void FormatCountdown(float secondsLeft, std::string& out) {
    // 64-bit wholes: a long wait (up to 2^31 seconds) must not overflow the
    // float-to-integer conversion.
    const int64_t h = static_cast<int64_t>(secondsLeft) / 3600;
    const float rest = secondsLeft - static_cast<float>(h * 3600);
    const int64_t m = static_cast<int64_t>(rest) / 60;
    const long s = std::lround(std::fmod(rest, 60.0f));  // halves away from zero
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%02lldh %02lldm %02lds", static_cast<long long>(h),
                                static_cast<long long>(m), s);
    out.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

void DailyReward::SetActive(const eng::ObjectRef& obj, bool active) {
    if (eng::GameObject* o = obj.get()) o->SetActive(active);
}

void DailyReward::Start() {
    eng::Preferences& prefs = engine().prefs();
    if (!prefs.HasKey(prefkeys::kLastRewarded)) SetActive(RewardPanel, true);
    // A text of another kind, or a key of another kind, reads as never claimed.
    lastRewarded = ParseRewardTicks(prefs.GetString(prefkeys::kLastRewarded)).value_or(0);
    if (CanGetReward()) {
        canGetReward = true;
        SetActive(RewardPanel, true);
    } else {
        canGetReward = false;
    }
    UpdateDay();
}

bool DailyReward::CanGetReward() {
    const uint64_t now = engine().clock().Now();
    if (now < lastRewarded) {
        // The clock went back past the last claim (set by hand, or a
        // daylight-saving change). An unsigned difference would wrap to a
        // huge wait already served and pay again; the period restarts from
        // now instead, and is stored so a restart keeps it.
        lastRewarded = now;
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, lastRewarded);
        (void)ec;
        engine().prefs().SetString(prefkeys::kLastRewarded, std::string_view(buf, static_cast<size_t>(end - buf)));
    }
    difference = now - lastRewarded;
    milisec = difference / eng::kTicksPerMillisecond;
    // Multiplied in 64 bits: a 32-bit product wraps negative above 2,147,483
    // seconds, which would make every moment claimable.
    milisecToWait = static_cast<float>(static_cast<int64_t>(secondsToWait) * 1000);
    secondsLeft = (milisecToWait - static_cast<float>(static_cast<double>(milisec))) / 1000.0f;
    return secondsLeft < 0;
}

void DailyReward::Update() {
    canGetReward = CanGetReward();
    eng::Button* button = rewardButton.get();
    eng::Image* flare = Flare.get();
    if (canGetReward) {
        if (eng::Text* t = displayText.get()) t->text.assign("COLLECT");
        if (button) button->interactable = true;
        if (flare) flare->SetEnabled(true);
    } else {
        if (button) button->interactable = false;
        if (flare) flare->SetEnabled(false);
        if (eng::Text* t = displayText.get()) FormatCountdown(secondsLeft, t->text);
    }
}

void DailyReward::GetReward() {
    // The flag is this frame's answer; asking the clock again keeps a stale
    // flag (a call before the first frame, a clock moved since) from paying.
    if (!canGetReward || !CanGetReward()) return;
    eng::Preferences& prefs = engine().prefs();
    lastRewarded = engine().clock().Now();
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, lastRewarded);
    (void)ec;
    prefs.SetString(prefkeys::kLastRewarded, std::string_view(buf, static_cast<size_t>(end - buf)));
    // In 64 bits, and a stored value outside the cycle starts it again, so a
    // hand-edited "day" can neither overflow nor hold the counter below 0.
    int64_t day = static_cast<int64_t>(prefs.GetInt(prefkeys::kRewardDay, 0)) + 1;
    if (day >= kDaysInCycle || day < 0) day = 0;
    prefs.SetInt(prefkeys::kRewardDay, static_cast<int32_t>(day));
    Reward(static_cast<int32_t>(day));
    canGetReward = false;
    UpdateDay();
    engine().log().Info("We got our 'Daily' Reward!");
}

void DailyReward::Reward(int32_t day) {
    if (day >= 0 && day < static_cast<int32_t>(std::size(kCoinsByDay))) {
        if (level::ScoreManager* store = level::ScoreManager::Instance(engine())) store->AddScore(kCoinsByDay[day]);
        else
            engine().log().Warning("DailyReward: no ScoreManager in the scene; " + std::to_string(kCoinsByDay[day]) +
                                   " coins were not paid");
    }
    engine().log().Info("given rewarded :" + std::to_string(day));
    UpdateDay();
}

void DailyReward::UpdateDay() {
    const int32_t day = engine().prefs().GetInt(prefkeys::kRewardDay, 0);
    // A stored day with no slot (hand-edited) leaves the button where it is.
    if (day >= 0 && static_cast<size_t>(day) < DayButton.size()) {
        eng::Image* slot = DayButton[static_cast<size_t>(day)].get();
        eng::Button* button = rewardButton.get();
        eng::UiService* ui = engine().service<eng::UiService>();
        eng::Vec2 pivot;
        if (slot && button && ui && ui->PivotOf(slot->gameObject(), pivot))
            ui->MovePivotTo(button->gameObject(), pivot);
    }
    for (size_t i = 0; i < DayButton.size() && i < daytext.size(); ++i) {
        eng::Text* caption = daytext[i].get();
        if (!caption) continue;
        const int64_t slot = static_cast<int64_t>(i);
        caption->text = slot < day ? "COLLECTED" : slot == day ? "" : "WAIT FOR DAY";
    }
    if (eng::Image* menuButton = MenurewardBtn.get())
        menuButton->SetPicture(canGetReward ? AvailableSprite : NtAvailaableSprite);
    SetActive(MnebtnFlare, canGetReward);
}

}  // namespace frontend
