// MenuManager: the main menu of the "Inventory" scene. Every frame it shows
// the armoury and the touch-controls canvas only while none of the rewarded
// offer, the main menu panel and the quit dialog is up (their own active
// flags), overriding whatever else changed them. It remembers the level the
// player chose, shows the loading screen for 8 seconds of game time before
// loading it ("Jungle" when none was chosen), answers the quit dialog, opens
// the two outside links through the platform and passes the rewarded-video
// request to the ads manager. Its operations are bound to the menu's buttons.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace frontend {

inline constexpr const char* kDefaultLevel = "Jungle";

class MenuManager : public eng::Component {
public:
    static constexpr double kLoadingFirstWait = 0.5;
    static constexpr double kLoadingSecondWait = 7.5;
    static constexpr double kLoadingSeconds = kLoadingFirstWait + kLoadingSecondWait;

    eng::ObjectRef escape;
    eng::ObjectRef menu;
    eng::ObjectRef inventory;
    eng::ObjectRef rewarded;
    eng::ObjectRef touchControls;  // the menu scene's on-screen controls canvas
    eng::ObjectRef loading;
    std::string rateUsUrl = "https://play.google.com/store/apps/details?id=com.primevalhunt.game";
    std::string moreGamesUrl;  // empty: the button opens nothing

    static void Describe(eng::TypeBuilder<MenuManager>& t);

    void Start() override;
    void Update() override;

    void SelectScene(std::string scene);
    void LoadScene();
    void yes();
    void No();
    void MoreGames();
    void Rateus();
    void ShowRewardedAd();
    eng::Routine LoadingSceneWait();

    // The scene LoadScene loads: the chosen one, or "Jungle" before any choice.
    const std::string& sceneToLoad() const;
    bool hasChosenScene() const { return sceneChosen_; }

private:
    std::string _Scenes;
    bool sceneChosen_ = false;  // `_Scenes` was set; an empty choice is still a choice
};

// The outside links and the rewarded video, shared by the menu and the
// armoury: links open through the platform service (never a shell), and an
// empty link opens nothing.
void OpenOutsideLink(eng::Engine& engine, const std::string& url, const char* what);
void RequestRewardedVideo(eng::Engine& engine);

}  // namespace frontend
