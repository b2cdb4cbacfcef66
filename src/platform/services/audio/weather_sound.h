// WeatherSound: the thunder of a scene's Weather (platform/engine/weather.h).
// It sits on an object with an AudioSource and plays `thunder` through it
// once for each thunder the first active Weather has due, a little louder or
// softer each time as strikes fall nearer or further off. Rain and wind are
// plain looping AudioSources beside it.
#pragma once

#include <cstdint>

#include "platform/core/random.h"
#include "platform/services/audio/audio_clip_ref.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

class Weather;

class WeatherSound : public Component {
public:
    AudioClipRef thunder;
    float volumeMin = 0.55f;  // of the source's volume, for the furthest strike
    float volumeMax = 1.0f;   // for the nearest

    static void Describe(TypeBuilder<WeatherSound>& t);
    void Start() override;
    void Update() override;

    int32_t played() const { return played_; }

private:
    int32_t heard_ = 0;  // the weather's thunder count already played
    int32_t played_ = 0;
    Random random_{7};
};

}  // namespace eng
