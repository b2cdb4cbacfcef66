// The storm's sounds: a WeatherSound plays one thunder for each one its
// Weather has due; the generated thunder, the rain and the levels' ambient loops.
#include "platform/services/audio/weather_sound.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/engine_fixture.h"
#include "platform/engine/world_kinds.h"
#include "platform/engine/weather.h"
#include "platform/services/audio/audio_service.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/services/audio/clip_synth.h"

using namespace eng;

namespace {

constexpr double kSoundDt = 1.0 / 60.0;

class WeatherSoundTest : public ::testing::Test {
protected:
    // Declared before the engine so that it is destroyed after it; the prefs file lies in this
    // directory.
    enginetest::TempDir dir;
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        // The kinds must be known before Add loads objects, as the JSON names components by kind.
        RegisterWorldKinds();
        EngineConfig cfg;
        cfg.assetsRoot = std::string(PRIMEVAL_TEST_DATA) + "/bindings";
        cfg.prefsPath = (dir.path / "prefs.json").string();
        cfg.echoLog = false;
        engine = std::make_unique<Engine>(cfg);
        InstallAudioService(*engine, false);
    }
    void Add(const std::string& json) {
        std::string err;
        // A failed ASSERT returns from Add only; the calling test goes on with whatever was
        // loaded.
        ASSERT_TRUE(engine->loader().AddObjects(Json::parse(json), "inline", err)) << err;
    }
};

TEST_F(WeatherSoundTest, EachThunderThatFallsDueIsPlayedOnce) {
    Add(R"([{"name": "Storm", "components": [{"kind": "Weather", "fields": {
              "lightningMinSeconds": 1, "lightningMaxSeconds": 2, "thunderDelayMin": 0.5, "thunderDelayMax": 1}}],
             "children": [{"name": "Thunder", "components": [
               {"kind": "AudioSource", "fields": {"clip": "thunder", "playOnAwake": false}},
               {"kind": "WeatherSound", "fields": {"thunder": "thunder"}}]}]}])");
    const Weather* weather = engine->objects().FindFirst<Weather>();
    const WeatherSound* sound = engine->objects().FindFirst<WeatherSound>();
    const AudioSource* source = engine->objects().Find("Thunder")->GetComponent<AudioSource>();
    bool heard = false;
    // Twelve seconds. The longest flash gap of 2 s and the longest delay of 1 s add up to 3 s, so
    // at least four thunders are expected even if those times never overlap.
    for (int i = 0; i < 60 * 12; ++i) {
        const int before = weather->thunders();
        engine->Step(kSoundDt);
        // The count taken before the step shows that a thunder fell due within it. One such step
        // with the source playing is enough; playOnAwake is off, so the sound is not the source
        // starting by itself.
        if (weather->thunders() > before) heard |= source->IsPlaying();
    }
    EXPECT_GE(weather->thunders(), 4);
    EXPECT_EQ(sound->played(), weather->thunders());
    EXPECT_TRUE(heard);
}

TEST_F(WeatherSoundTest, WithoutAnAudioSourceItSaysSoAndPlaysNothing) {
    Add(R"([{"name": "Storm", "components": [{"kind": "Weather", "fields": {"lightningMinSeconds": 1, "lightningMaxSeconds": 1,
              "thunderDelayMin": 0, "thunderDelayMax": 0}}, {"kind": "WeatherSound", "fields": {"thunder": "thunder"}}]}])");
    // The gap is fixed at 1 s with no delay, so thunders fall due in these 3 s and a played count
    // of 0 is not just a lack of weather.
    for (int i = 0; i < 60 * 3; ++i) engine->Step(kSoundDt);
    EXPECT_TRUE(engine->log().Contains("WeatherSound on 'Storm' needs an AudioSource on its object"));
    EXPECT_EQ(engine->objects().FindFirst<WeatherSound>()->played(), 0);
}

TEST(WeatherAndAmbientClips, ThunderCracksThenRumblesAwayAndTheLoopsHaveNoSeam) {
    const AudioClip thunder = MakeThunder(5.0f, 31);
    ASSERT_NEAR(thunder.LengthSeconds(), 5.0f, 0.01f);
    // Loudness of a stretch given in seconds. The end is cut to the clip's length, and the divisor
    // is at least 1, so an empty stretch gives 0 instead of dividing by zero.
    auto rms = [](const AudioClip& c, float from, float to) {
        const size_t a = static_cast<size_t>(from * static_cast<float>(c.sampleRate));
        const size_t b = std::min(c.samples.size(), static_cast<size_t>(to * static_cast<float>(c.sampleRate)));
        double sum = 0;
        for (size_t i = a; i < b; ++i) sum += static_cast<double>(c.samples[i]) * c.samples[i];
        return std::sqrt(sum / static_cast<double>(std::max<size_t>(1, b - a)));
    };
    EXPECT_GT(rms(thunder, 0.0f, 0.1f), rms(thunder, 4.5f, 5.0f) * 3);  // the crack, then it dies away
    EXPECT_GT(rms(thunder, 1.0f, 3.0f), 1000.0);                        // a rumble, not silence

    // The rain and the levels' ambient loops: sound all through, and end to
    // start no bigger a step than the clip's own steps between samples.
    const std::pair<const char*, AudioClip> loops[] = {{"rain", MakeRainLoop(6.0f, 37)},
                                                       {"surf", MakeSurfLoop()},
                                                       {"desert_wind", MakeDesertWindLoop()},
                                                       {"jungle", MakeJungleLoop()}};
    for (const auto& [name, loop] : loops) {
        SCOPED_TRACE(name);
        ASSERT_GT(loop.LengthSeconds(), 5.9f);
        // Only whole seconds are measured: a 6 s loop gives six windows, and a shorter tail is
        // left out.
        for (float from = 0; from + 1 <= loop.LengthSeconds(); from += 1) EXPECT_GT(rms(loop, from, from + 1), 500.0);
        int largestStep = 0;
        for (size_t i = 1; i < loop.samples.size(); ++i)
            largestStep = std::max(largestStep, std::abs(loop.samples[i] - loop.samples[i - 1]));
        // Looping puts the first sample right after the last. If the largest step inside were 900,
        // ends of 800 and 100 would pass with 700.
        EXPECT_LE(std::abs(loop.samples.front() - loop.samples.back()), largestStep);
    }
}

}  // namespace
