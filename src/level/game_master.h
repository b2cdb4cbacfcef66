// GameMaster: the level controller on the "GameManager" object. Every frame
// it copies the player's hit points to the health display, forces game over
// below 5.1 hit points, and reasserts the panel layout of the level state
// `PanelName`. Its public operations are the panels' button actions.
#pragma once

#include <string>

#include "platform/services/anim/clip_animation.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/text.h"

namespace level {

inline constexpr const char* kGamePlayPanel = "GamePlayPanel";
inline constexpr const char* kPausePanel = "PausePanel";
inline constexpr const char* kGameOverPanel = "GameOverPanel";
inline constexpr const char* kLevelCompletPanel = "LevelCompletPanel";

class GameMaster : public eng::Component {
public:
    eng::ObjectRef GamePlayPanel;
    eng::ObjectRef PausePanel;
    eng::ObjectRef GameOverPanel;
    eng::ObjectRef LevelCompletPanel;
    eng::ObjectRef CrossPromo;
    eng::ObjectRef LoadingSplash;
    std::string PanelName;
    int32_t totalEnemy = 0;
    eng::Ref<eng::Text> enemyLeft;
    bool togleAchievement = false;
    eng::Ref<eng::ClipAnimation> scoreanim;
    eng::Ref<eng::Text> HealthText;
    eng::Ref<eng::Image> healthimage;
    eng::Ref<shooter::FpsPlayer> PlayerHealth;
    float health = 0;
    bool togle = false;
    // The store page opened by RateUS.
    std::string rateUsUrl = "https://play.google.com/store/apps/details?id=com.primevalhunt.game";

    static constexpr float kGameOverBelow = 5.1f;
    static constexpr float kFullHealth = 100.0f;
    static constexpr int kDeerReward = 500;
    static constexpr double kLevelCompleteDelay = 2.0;

    static void Describe(eng::TypeBuilder<GameMaster>& t);

    void Awake() override;
    void Start() override;
    void Update() override;

    void ClickHereToContinue();
    void Continue();
    void PausedHere();
    void SettingClicked();
    void SettingBackClicked();
    void Resume();
    void Restart();
    void Next();
    void OnGun();
    void AddScore();
    void RateUS();
    void GameOverResume();
    // The window lost focus or was minimised: a level in play pauses as its
    // Pause button would (so the pause panel shows); a paused, lost or
    // finished level is left as it is.
    void FocusLost();
    eng::Routine WaitFroWhile();

private:
    void MuteAll(bool mute);
    void HideNativeAd();
    void ApplyPanels();
    static void Show(const eng::ObjectRef& obj, bool shown);
    static bool IsShown(const eng::ObjectRef& obj);
};

}  // namespace level
