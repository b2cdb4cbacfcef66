/*
 * Runs the main menu by polling and by button operations. Update derives the visibility of the
 * armoury and the touch controls from the overlay panels, so the operations only switch panels and
 * leave the rest to the next frame. SelectScene stores a choice, and LoadScene shows the loading
 * object and starts the LoadingSceneWait coroutine, which reads that choice at its end. Links and
 * rewarded videos go through free functions that look up their service on each call.
 */
#include "frontend/menu_manager.h"

#include <vector>

#include "level/ads_hook.h"
#include "level/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/services/ui/platform_service.h"

namespace frontend {

namespace {

// A reference that resolves to null counts as not up, so an unset panel never hides the armoury.
bool IsUp(const eng::ObjectRef& obj) {
    const eng::GameObject* o = obj.get();
    return o && o->activeSelf();
}

void Show(const eng::ObjectRef& obj, bool shown) {
    if (eng::GameObject* o = obj.get()) o->SetActive(shown);
}

}  // namespace

// `what` only names the link in the log messages; it has no effect on what is opened.
void OpenOutsideLink(eng::Engine& engine, const std::string& url, const char* what) {
    if (url.empty()) {
        engine.log().Info(std::string("No ") + what + " link is set");
        return;
    }
    if (eng::PlatformService* platform = engine.service<eng::PlatformService>()) platform->OpenLink(url);
    else engine.log().Warning(std::string("Cannot open the ") + what + " link: no platform service");
}

void RequestRewardedVideo(eng::Engine& engine) {
    if (level::AdsHook* ads = level::FindAdsHook(engine)) ads->ShowLumoAddAndAdmobRewarded();
}

void MenuManager::Describe(eng::TypeBuilder<MenuManager>& t) {
    t.field("escape", &MenuManager::escape);
    t.field("menu", &MenuManager::menu);
    t.field("inventory", &MenuManager::inventory);
    t.field("rewarded", &MenuManager::rewarded);
    t.field("touchControls", &MenuManager::touchControls);
    t.field("loading", &MenuManager::loading);
    t.field("rateUsUrl", &MenuManager::rateUsUrl);
    t.field("moreGamesUrl", &MenuManager::moreGamesUrl);
    t.state("_Scenes", &MenuManager::_Scenes);
    // Goes with _Scenes: sceneToLoad ignores the name unless this flag is set.
    t.state("sceneChosen", &MenuManager::sceneChosen_);
    t.op("SelectScene", &MenuManager::SelectScene);
    t.op("LoadScene", &MenuManager::LoadScene);
    t.op("yes", &MenuManager::yes);
    t.op("No", &MenuManager::No);
    t.op("MoreGames", &MenuManager::MoreGames);
    t.op("Rateus", &MenuManager::Rateus);
    t.op("ShowRewardedAd", &MenuManager::ShowRewardedAd);
    t.routine("LoadingSceneWait", &MenuManager::LoadingSceneWait);
}

// The waits in LoadingSceneWait run on game time, so the clock must be moving here.
void MenuManager::Start() { engine().SetTimeScale(1); }

void MenuManager::Update() {
    // The loading object is not part of this test, so showing it does not by itself hide the
    // armoury or the controls.
    const bool overlay = IsUp(rewarded) || IsUp(menu) || IsUp(escape);
    Show(inventory, !overlay);
    Show(touchControls, !overlay);
}

void MenuManager::SelectScene(std::string scene) {
    _Scenes = std::move(scene);
    sceneChosen_ = true;
}

// The fallback is static because the function returns a reference, which must outlive the call.
// The other reference points into _Scenes, so the next SelectScene changes what it reads.
const std::string& MenuManager::sceneToLoad() const {
    static const std::string fallback = kDefaultLevel;
    return sceneChosen_ ? _Scenes : fallback;
}

void MenuManager::LoadScene() {
    Show(loading, true);
    StartRoutine(LoadingSceneWait());
}

eng::Routine MenuManager::LoadingSceneWait() {
    // The waits add up to 0.5 + 7.5 = 8 seconds, the sum LoadingScreen takes as its default bar
    // time. The scene is read only after both, so a choice made meanwhile still decides what
    // loads.
    co_await eng::WaitSeconds{kLoadingFirstWait};
    co_await eng::WaitSeconds{kLoadingSecondWait};
    // An unknown level logs one error and the menu keeps running.
    engine().loader().LoadSceneNextFrame(sceneToLoad());
}

void MenuManager::yes() {
    if (eng::PlatformService* platform = engine().service<eng::PlatformService>()) platform->RequestQuit();
}

// Brings the menu panel back, which makes the next Update hide the armoury and the controls.
// Sources are unmuted only if both switches read exactly "True"; otherwise their mute flags stay
// untouched.
void MenuManager::No() {
    Show(menu, true);
    eng::Preferences& prefs = engine().prefs();
    if (prefs.GetString(level::prefkeys::kSoundOn) != "True" || prefs.GetString(level::prefkeys::kMusicOn) != "True")
        return;
    std::vector<eng::AudioSource*> sources;
    engine().objects().FindAll(sources);  // components of active objects only
    for (eng::AudioSource* source : sources) source->mute = false;
}

void MenuManager::MoreGames() { OpenOutsideLink(engine(), moreGamesUrl, "more-games"); }

void MenuManager::Rateus() { OpenOutsideLink(engine(), rateUsUrl, "rate-us"); }

void MenuManager::ShowRewardedAd() { RequestRewardedVideo(engine()); }

}  // namespace frontend
