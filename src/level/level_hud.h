// LevelHud: what the level's play panel tells the player beyond the
// health, kill, coin and level texts: ammunition in the magazine and in
// reserve (with a bar while reloading), a coin icon by the balance, a "+20"
// pop when coins come in, a banner when a wave starts ("Wave 2 — Tyrant"),
// the creatures of the wave still standing, a radar of the living
// creatures around the player, outlined crosshair ticks that read on any
// background, a marker pointing to where the last hurt came from, and a red
// vignette with a heartbeat while health is low.
//
// On the play panel object (so the panels that hide it hide these too); it
// makes its widgets there at start. The heartbeat plays on the panel's own
// 2-D source, a level sound like any other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/audio/audio_clip_ref.h"

namespace eng {
class Image;
class Text;
class AudioSource;
}  // namespace eng

namespace level {

class LevelHud : public eng::Component {
public:
    float radarRange = 80;  // units from the player to the radar's edge
    float bannerSeconds = 3;
    float hurtMarkerSeconds = 1.2f;
    float rewardPopSeconds = 1.2f;
    float lowHealth = 35;  // hit points below which the vignette and heartbeat start
    eng::AudioClipRef heartbeatSound;
    std::string enemyTag = "Enemy";
    // The crosshair the ticks go with: hidden with it (in the car); none: always shown.
    eng::ObjectRef crosshair;

    // Run-time state.
    int32_t creaturesLeft = 0;  // of the wave, still standing
    int32_t radarBlips = 0;     // shown this frame
    std::string bannerText;     // the last wave banner
    float bannerEndTime = -1;
    int32_t hurtDirection = -1;  // 0 ahead, clockwise in sixteenths; -1 none shown
    int32_t lastReward = 0;      // coins of the last pop
    float rewardEndTime = -1;
    float vignette = 0;  // 0..1, how strongly it shows
    int32_t heartbeats = 0;

    static void Describe(eng::TypeBuilder<LevelHud>& t);
    void Start() override;
    void Update() override;

private:
    void Make();
    void UpdateAmmo();
    void UpdateCoins(float now);
    void UpdateWave(float now);
    void UpdateRadar();
    void UpdateHurt(float now, float dt);

    eng::Ref<eng::Text> ammo_, banner_, left_, reward_;
    eng::Ref<eng::Image> reloadBar_, reloadBack_, coin_, hurt_, vignette_, radar_, ticks_;
    std::vector<eng::Ref<eng::Image>> blips_;
    eng::Ref<eng::AudioSource> audio_;
    std::vector<eng::GameObject*> scratch_;
    int32_t shownMag_ = -1, shownReserve_ = -1;
    bool shownReloading_ = false;
    int32_t lastScore_ = INT32_MIN;
    int32_t lastState_ = -1;
    int32_t shownLeft_ = -1;
    size_t coinTextLength_ = 0;
    float lastHurtTime_ = -1;
    float nextBeat_ = 0;
};

}  // namespace level
