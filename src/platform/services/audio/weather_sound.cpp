/*
 * Polls the scene's Weather on every update and turns a change in its thunder count into a
 * one-shot clip on the AudioSource of the same object, with Start taking the current count as the
 * baseline.
 */
#include "platform/services/audio/weather_sound.h"

#include "platform/engine/engine.h"
#include "platform/engine/weather.h"
#include "platform/services/audio/audio_source_component.h"

namespace eng {

void WeatherSound::Describe(TypeBuilder<WeatherSound>& t) {
    t.field("thunder", &WeatherSound::thunder);
    t.field("volumeMin", &WeatherSound::volumeMin);
    t.field("volumeMax", &WeatherSound::volumeMax);
    t.property("played", &WeatherSound::played);
}

void WeatherSound::Start() {
    if (!gameObject().GetComponent<AudioSource>())
        engine().log().Error("WeatherSound on '" + gameObject().name() + "' needs an AudioSource on its object");
    // Thunders that were due before this started are not owed.
    if (const Weather* w = engine().objects().FindFirst<Weather>()) heard_ = w->thunders();
}

void WeatherSound::Update() {
    const Weather* w = engine().objects().FindFirst<Weather>();
    if (!w || w->thunders() == heard_) return;
    // Recorded before the source and clip are checked, so a thunder that cannot sound now is
    // dropped and does not play late.
    heard_ = w->thunders();
    AudioSource* source = gameObject().GetComponent<AudioSource>();
    if (!source || thunder.empty()) return;
    source->PlayOneShot(thunder, random_.Range(volumeMin, volumeMax));
    ++played_;
}

}  // namespace eng
