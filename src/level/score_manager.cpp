#include "level/score_manager.h"

#include <charconv>
#include <limits>

#include "level/pref_keys.h"
#include "platform/engine/engine.h"

namespace level {

eng::Ref<ScoreManager> ScoreManager::_Insatance;
uint64_t ScoreManager::instanceEngine_ = 0;

void ScoreManager::Describe(eng::TypeBuilder<ScoreManager>& t) {
    t.field("score", &ScoreManager::score);
    t.field("scoreText", &ScoreManager::scoreText);
    t.op("AddScore", &ScoreManager::AddScore);
    t.op("MinusScore", &ScoreManager::MinusScore);
    t.op("UpdateScore", &ScoreManager::UpdateScore);
}

int32_t SaturatingAdd(int32_t a, int64_t b) {
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

ScoreManager* ScoreManager::Instance(eng::Engine& engine) {
    // The cache is only read for the engine that filled it: a store of an
    // engine that is gone (tests make several) must not even be looked at.
    if (instanceEngine_ == engine.instanceId())
        if (ScoreManager* cached = _Insatance.get()) return cached;
    ScoreManager* found = engine.objects().FindFirst<ScoreManager>();
    _Insatance = eng::Ref<ScoreManager>(found);
    instanceEngine_ = engine.instanceId();
    return found;
}

void ScoreManager::Start() {
    score = engine().prefs().GetInt(prefkeys::kCoinBalance, 0);
    stored_ = score;
}

void ScoreManager::Update() { UpdateScore(); }

void ScoreManager::TakeOthersChanges() {
    // A level may carry two stores (the enemy behaviour pays through the one
    // on "GameMaster"); each would otherwise write back its own balance every
    // frame and undo the other's payments.
    const int32_t stored = engine().prefs().GetInt(prefkeys::kCoinBalance, 0);
    if (stored == stored_) return;
    score = SaturatingAdd(score, static_cast<int64_t>(stored) - stored_);
    stored_ = stored;
}

void ScoreManager::AddScore(int amount) {
    TakeOthersChanges();
    score = SaturatingAdd(score, amount);
    UpdateScore();
}

void ScoreManager::MinusScore(int amount) {
    TakeOthersChanges();
    score = SaturatingAdd(score, -static_cast<int64_t>(amount));
    UpdateScore();
}

void ScoreManager::UpdateScore() {
    TakeOthersChanges();
    if (eng::Text* t = scoreText.get()) {
        char buf[16];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, score);
        (void)ec;
        t->text.assign(buf, static_cast<size_t>(end - buf));
    }
    eng::Preferences& prefs = engine().prefs();
    prefs.SetInt(prefkeys::kCoinBalance, score);
    stored_ = score;
    prefs.Flush();
}

}  // namespace level
