/*
 * Runs a level as a small state machine whose state is the string PanelName. Button operations
 * change that string, the engine's time scale and the mute flags; Update then turns the string
 * into visible panels through ApplyPanels. Low health is tested between the two, so it overrides
 * whatever state a button chose. The flag togle lets the mute at the end of a level happen once,
 * and Resume and Next arm it again. Without a player reference Update returns early, and no panel
 * follows the string.
 */
#include "level/game_master.h"

#include <charconv>
#include <cstring>

#include "level/ads_hook.h"
#include "level/pref_keys.h"
#include "level/score_manager.h"
#include "level/settings_hook.h"
#include "platform/services/audio/audio_listener_component.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/engine/engine.h"
#include "platform/services/ui/platform_service.h"

namespace level {

void GameMaster::Describe(eng::TypeBuilder<GameMaster>& t) {
    t.field("GamePlayPanel", &GameMaster::GamePlayPanel);
    t.field("PausePanel", &GameMaster::PausePanel);
    t.field("GameOverPanel", &GameMaster::GameOverPanel);
    t.field("LevelCompletPanel", &GameMaster::LevelCompletPanel);
    t.field("CrossPromo", &GameMaster::CrossPromo);
    t.field("LoadingSplash", &GameMaster::LoadingSplash);
    t.field("PanelName", &GameMaster::PanelName);
    t.field("totalEnemy", &GameMaster::totalEnemy);
    t.field("enemyLeft", &GameMaster::enemyLeft);
    t.field("togleAchievement", &GameMaster::togleAchievement);
    t.field("scoreanim", &GameMaster::scoreanim);
    t.field("HealthText", &GameMaster::HealthText);
    t.field("healthimage", &GameMaster::healthimage);
    t.field("PlayerHealth", &GameMaster::PlayerHealth);
    t.field("health", &GameMaster::health);
    t.field("togle", &GameMaster::togle);
    t.field("rateUsUrl", &GameMaster::rateUsUrl);
    t.op("ClickHereToContinue", &GameMaster::ClickHereToContinue);
    t.op("Continue", &GameMaster::Continue);
    t.op("PausedHere", &GameMaster::PausedHere);
    t.op("SettingClicked", &GameMaster::SettingClicked);
    t.op("SettingBackClicked", &GameMaster::SettingBackClicked);
    t.op("Resume", &GameMaster::Resume);
    t.op("Restart", &GameMaster::Restart);
    t.op("Next", &GameMaster::Next);
    t.op("OnGun", &GameMaster::OnGun);
    t.op("AddScore", &GameMaster::AddScore);
    t.op("RateUS", &GameMaster::RateUS);
    t.op("GameOverResume", &GameMaster::GameOverResume);
    t.op("FocusLost", &GameMaster::FocusLost);
    t.routine("WaitFroWhile", &GameMaster::WaitFroWhile);
}

void GameMaster::Awake() {
    if (!PlayerHealth) engine().log().Info("Assign fps player script to game manager");
    // The time scale belongs to the engine, not to this object, and the end panels set it to 0, so
    // a level beginning after one of them has to set it back.
    engine().SetTimeScale(1);
}

void GameMaster::Start() {
    togleAchievement = true;
    PanelName = kGamePlayPanel;
    Show(LoadingSplash, false);
    togle = true;
}

void GameMaster::Show(const eng::ObjectRef& obj, bool shown) {
    if (eng::GameObject* o = obj.get()) o->SetActive(shown);
}

bool GameMaster::IsShown(const eng::ObjectRef& obj) {
    eng::GameObject* o = obj.get();
    return o && o->activeSelf();
}

void GameMaster::Update() {
    shooter::FpsPlayer* player = PlayerHealth.get();
    if (!player) return;  // reported once at creation; the panels are not driven without it
    // A copy for display: a value written to health from elsewhere is lost here and never reaches
    // the player.
    health = player->hitPoints;
    // Hit points run to 100 and the fill to 1, so 37 points fill 0.37 of the bar.
    if (eng::Image* bar = healthimage.get()) bar->fillAmount = health / kFullHealth;
    if (eng::Text* text = HealthText.get()) {
        char buf[16];
        // Rounds down, so 5.9, which plays on, and 5.05, which ends the level, both read as 5.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, eng::FloorToInt(health));
        (void)ec;
        text->text.assign(buf, static_cast<size_t>(end - buf));
    }
    // Tested on every frame, so it also replaces a pause or a completed level. The hit points must
    // be raised before any other state can hold.
    if (health < kGameOverBelow) PanelName = kGameOverPanel;
    ApplyPanels();
}

// Each known state sets all five panels, so nothing stays visible from the state before. Repeating
// a state is harmless, which lets Update call this on every frame.
void GameMaster::ApplyPanels() {
    const std::string& s = PanelName;
    if (s == kGamePlayPanel) {
        Show(GamePlayPanel, true);
        Show(PausePanel, false);
        Show(GameOverPanel, false);
        Show(LevelCompletPanel, false);
        Show(CrossPromo, false);
        if (eng::Text* counter = enemyLeft.get()) {
            // "DinoKilled : " + n, built without a heap allocation each frame.
            char buf[32] = "DinoKilled : ";
            // The prefix takes 13 characters and a 32-bit count at most 11, so 24 of the 32 bytes
            // are enough.
            const size_t prefix = std::strlen(buf);
            auto [end, ec] =
                std::to_chars(buf + prefix, buf + sizeof buf, engine().prefs().GetInt(prefkeys::kKillsPaid, 0));
            (void)ec;
            counter->text.assign(buf, static_cast<size_t>(end - buf));
        }
    } else if (s == kPausePanel) {
        Show(GamePlayPanel, false);
        Show(PausePanel, true);
        Show(GameOverPanel, false);
        Show(LevelCompletPanel, false);
        Show(CrossPromo, true);
    } else if (s == kGameOverPanel || s == kLevelCompletPanel) {
        const bool over = s == kGameOverPanel;
        Show(GamePlayPanel, false);
        Show(PausePanel, false);
        Show(GameOverPanel, over);
        Show(LevelCompletPanel, !over);
        Show(CrossPromo, true);
        // Repeated on every frame of an end state: setting the time scale to 1 without also
        // changing PanelName lasts only until the next Update.
        engine().SetTimeScale(0);
        // Keeps the search through the audio sources to one run per ending instead of one per
        // frame.
        if (togle) {
            MuteAll(true);
            togle = false;
        }
    }
    // Any other value leaves panels, time and audio as they are.
}

// Sets the flag on the sources found at this moment; a source added later keeps its own setting.
void GameMaster::MuteAll(bool mute) {
    std::vector<eng::AudioSource*> sources;
    engine().objects().FindAll(sources);
    for (eng::AudioSource* a : sources) a->mute = mute;
}

void GameMaster::HideNativeAd() {
    // The ads manager is optional and lives above the level: reach it through its hook.
    if (AdsHook* ads = FindAdsHook(engine())) ads->HidenativeAdvance();
}

void GameMaster::ClickHereToContinue() { engine().SetTimeScale(1); }

void GameMaster::Continue() { engine().SetTimeScale(1); }

// The pause branch of ApplyPanels touches neither time nor sound, so both are stopped here. The
// panel itself appears when Update next applies the state.
void GameMaster::PausedHere() {
    MuteAll(true);
    engine().SetTimeScale(0);
    PanelName = kPausePanel;
}

// PanelName keeps its value, which is how SettingBackClicked later tells settings opened during
// play from settings opened on the pause panel.
void GameMaster::SettingClicked() {
    engine().SetTimeScale(0);
    MuteAll(true);
    if (SettingsHook* panel = FindSettingsHook(engine())) panel->OpenSettings();
}

void GameMaster::SettingBackClicked() {
    // Back from settings opened on the pause panel returns to that panel:
    // resuming time and sound there would play the level on behind it.
    if (PanelName == kPausePanel) return;
    engine().SetTimeScale(1);
    MuteAll(false);
}

void GameMaster::Resume() {
    MuteAll(false);
    // Looks at the panel object, not at PanelName: if the pause panel is hidden or not assigned,
    // the state stays as it was.
    if (IsShown(PausePanel)) PanelName = kGamePlayPanel;
    togle = true;
    engine().SetTimeScale(1);
    HideNativeAd();
}

void GameMaster::Restart() {
    std::vector<eng::AudioListenerComponent*> listeners;
    engine().objects().FindAll(listeners);
    for (eng::AudioListenerComponent* l : listeners) l->SetEnabled(true);
    Show(LoadingSplash, true);
    // A load the engine refuses (a scene missing from the build) would leave
    // the overlay up for good over a level that plays on.
    if (!engine().loader().LoadSceneNextFrame(engine().loader().activeSceneName())) Show(LoadingSplash, false);
    engine().SetTimeScale(1);
    HideNativeAd();
}

void GameMaster::Next() {
    MuteAll(false);
    togle = true;
    PanelName = kGamePlayPanel;
    // The active scene is loaded again by name; no other scene is chosen here.
    engine().loader().LoadSceneNextFrame(engine().loader().activeSceneName());
    engine().SetTimeScale(1);
    HideNativeAd();
}

void GameMaster::OnGun() {
    engine().SetTimeScale(1);
    Show(LoadingSplash, true);
    PanelName = kGamePlayPanel;
    if (!engine().loader().LoadSceneNextFrame("Inventory")) Show(LoadingSplash, false);
    HideNativeAd();
}

// Pays for one kill. The score store and the animation are each optional, while the kill count is
// stored in either case; ApplyPanels reads it back for the counter during play.
void GameMaster::AddScore() {
    if (ScoreManager* store = ScoreManager::Instance(engine())) store->AddScore(kDeerReward);
    if (eng::ClipAnimation* anim = scoreanim.get()) {
        anim->Play();
        // The sound is looked up on the animation's own object, so it plays only if that object
        // carries an audio source.
        if (eng::AudioSource* sound = anim->gameObject().GetComponent<eng::AudioSource>()) sound->Play();
    }
    eng::Preferences& prefs = engine().prefs();
    prefs.SetInt(prefkeys::kKillsPaid, SaturatingAdd(prefs.GetInt(prefkeys::kKillsPaid, 0), 1));
    prefs.Flush();
}

void GameMaster::RateUS() {
    if (eng::PlatformService* platform = engine().service<eng::PlatformService>()) platform->OpenLink(rateUsUrl);
    else engine().log().Info("Open link: " + rateUsUrl);
}

void GameMaster::GameOverResume() {
    // Health has to be refilled before play can return, or the next Update would force game over
    // again. With 3 points left this adds 97.
    if (shooter::FpsPlayer* player = PlayerHealth.get()) player->hitPoints += kFullHealth - player->hitPoints;
    MuteAll(true);
    engine().SetTimeScale(1);
    if (IsShown(GameOverPanel)) PanelName = kGamePlayPanel;
}

void GameMaster::FocusLost() {
    // A time scale of 0 in the play state means something else has already stopped the level, such
    // as SettingClicked. Pausing on top of that would make SettingBackClicked leave the level
    // stopped.
    if (PanelName != kGamePlayPanel || engine().timeScale() == 0) return;
    if (const SettingsHook* panel = FindSettingsHook(engine()); panel && panel->settingsOpen()) return;
    PausedHere();
}

// Changes only the state; ApplyPanels then shows the panel, stops time and mutes. If the player is
// below 5.1 hit points by that Update, game over is shown instead.
eng::Routine GameMaster::WaitFroWhile() {
    co_await eng::WaitSeconds{kLevelCompleteDelay};
    PanelName = kLevelCompletPanel;
}

}  // namespace level
