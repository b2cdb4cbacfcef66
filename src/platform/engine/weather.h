// Weather: a scene's rain, wind and lightning, as data on one object. The
// renderer draws what it says (the app fills RenderWeather from it); the
// audio service's WeatherSound plays its thunder; models whose Model has a
// `sway` bend in its wind.
//
// Lightning strikes at random intervals of game time (so a paused game has
// no storm), each a short double flicker, and its thunder is due a random
// delay later, as far-off strikes are heard after they are seen. The seed
// makes the same storm on every machine. Bad fields are logged as errors
// naming the object and the field when the object is created, and the
// lightning stays off.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

class Weather : public Component {
public:
    int32_t rainDrops = 0;    // streaks round the eye; 0: no rain
    float rainSpeed = 14;     // units per second
    float rainLength = 0.7f;  // units
    Color rainColor{0.75f, 0.8f, 0.9f, 0.35f};
    Vec2 windDirection{1, 0};  // x, z; which way the wind blows
    float windStrength =
        0;              // lean per unit of height of a sway-1 model (0.1: a palm's top moves a tenth of its height)
    float wetness = 0;  // 0..1: how wet the ground looks
    float lightningMinSeconds = 0;  // between strikes; both 0: no lightning
    float lightningMaxSeconds = 0;
    float flashSeconds = 0.5f;     // how long a strike lights the scene
    float thunderDelayMin = 0.8f;  // seconds from a flash to its thunder
    float thunderDelayMax = 3.0f;
    int32_t seed = 1;

    static void Describe(TypeBuilder<Weather>& t);
    void Awake() override;
    void Update() override;

    // 0..1: how bright the current flash is.
    float flash() const { return flash_; }
    // Strikes seen and thunders due since the object was created; a sound
    // player plays one thunder each time `thunders` goes up.
    int32_t strikes() const { return strikes_; }
    int32_t thunders() const { return thunders_; }
    bool hasLightning() const { return lightningOn_; }
    // The wind's lean: windStrength along windDirection, in x and z.
    Vec3 windLean() const;

    // The brightness of a flash `seconds` after its strike: a bright first
    // stroke and a weaker return stroke, dark after `flashSeconds`.
    static float FlashAt(float seconds, float flashSeconds);

private:
    bool CheckFields();
    void ScheduleStrike(double now);

    Random random_;
    bool lightningOn_ = false;
    double nextStrike_ = 0;
    double lastStrike_ = -1e9;
    // Thunders on their way; strikes come seconds apart, so a few slots do.
    std::array<double, 4> thunderAt_{};
    size_t thundersPending_ = 0;
    float flash_ = 0;
    int32_t strikes_ = 0;
    int32_t thunders_ = 0;
};

}  // namespace eng
