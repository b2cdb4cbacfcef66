// Weather: lightning at random intervals of game time with its thunder a
// delay later, the flash's shape, the wind's lean, and bad fields.
#include "engine_fixture.h"
#include "platform/engine/world_kinds.h"
#include "platform/engine/weather.h"

using namespace eng;
using namespace enginetest;

namespace {

// Each test here loads a Weather from JSON through the engine's loader, steps the game frame by
// frame and reads the component's public counters and values, so strikes and thunder are seen only
// as changes between two frames. FlashAt is the exception: it is a plain function of time and
// needs no engine.
class WeatherTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The JSON names its component by kind, so the kinds have to be registered before a test
        // loads any object.
        RegisterWorldKinds();
    }
    // Returns the first Weather found, so a test that calls this repeatedly must destroy the last
    // Storm before the next call. The object's name matters too, as the expected log lines quote
    // it.
    Weather* Make(const Json& fields) {
        std::string err;
        const Json objects =
            Json::array({{{"name", "Storm"}, {"components", {{{"kind", "Weather"}, {"fields", fields}}}}}});
        EXPECT_TRUE(engine->loader().AddObjects(objects, "test", err)) << err;
        return engine->objects().FindFirst<Weather>();
    }
};

TEST(WeatherFlash, ABrightStrokeAReturnStrokeAndDarkAfterwards) {
    const float f = 0.5f;
    struct Row {
        float at;
        // Both bounds are inclusive, so a row with 0 and 0 demands complete darkness.
        float low, high;
    } rows[] = {
        {-0.01f, 0, 0},        // before the strike
        {0.0f, 0.99f, 1.0f},   // the first stroke at full
        {0.09f, 0.15f, 0.3f},  // fading
        {0.1f, 0.7f, 0.76f},   // the return stroke, a fifth of the way in
        {0.49f, 0, 0.05f},     // nearly dark
        {0.5f, 0, 0},          // dark at the end
        {3.0f, 0, 0},
    };
    for (const Row& r : rows) {
        const float v = Weather::FlashAt(r.at, f);
        EXPECT_GE(v, r.low) << r.at;
        EXPECT_LE(v, r.high) << r.at;
    }
}

TEST_F(WeatherTest, StrikesComeWithinTheIntervalsAndEachThunderFollowsItsFlash) {
    // The longest thunder delay, 1.5 s, is shorter than the shortest interval, 2 s. Each thunder
    // therefore comes before the next strike, which lets the checks below pair thunders[i] with
    // strikes[i].
    Weather* w = Make({{"lightningMinSeconds", 2},
                       {"lightningMaxSeconds", 4},
                       {"flashSeconds", 0.4},
                       {"thunderDelayMin", 1},
                       {"thunderDelayMax", 1.5},
                       {"seed", 3}});
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->hasLightning());
    std::vector<double> strikes, thunders;
    float brightest = 0;
    for (int frame = 0; frame < 60 * 30; ++frame) {
        // Counters are read before the step, so a rise dates the event to the time of the frame
        // just run.
        const int s = w->strikes(), t = w->thunders();
        Frames(1);
        if (w->strikes() > s) strikes.push_back(engine->time().time);
        if (w->thunders() > t) thunders.push_back(engine->time().time);
        brightest = std::max(brightest, w->flash());
    }
    // The longest interval gives 30 / 4 = 7.5, so at least 7 strikes; the shortest gives 30 / 2 =
    // 15 at most.
    ASSERT_GE(strikes.size(), 7u);  // 30 s at 2 to 4 s apart
    EXPECT_LE(strikes.size(), 15u);
    EXPECT_GE(strikes[0], 2.0 - 1e-6);
    for (size_t i = 1; i < strikes.size(); ++i) {
        // Events are only seen at frame ends, 1/60 s or about 0.017 s apart, hence the slack of
        // 0.02.
        EXPECT_GE(strikes[i] - strikes[i - 1], 2.0 - 0.02);
        EXPECT_LE(strikes[i] - strikes[i - 1], 4.0 + 0.02);
    }
    // The last strike may still be waiting for its thunder when the loop ends.
    ASSERT_GE(thunders.size(), strikes.size() - 1);
    for (size_t i = 0; i < thunders.size(); ++i) {
        EXPECT_GE(thunders[i] - strikes[i], 1.0 - 0.02) << i;
        EXPECT_LE(thunders[i] - strikes[i], 1.5 + 0.02) << i;
    }
    EXPECT_GT(brightest, 0.9f);
}

TEST_F(WeatherTest, APausedGameHasNoLightningAndTheSameSeedStrikesAlike) {
    const Json fields = {{"lightningMinSeconds", 1}, {"lightningMaxSeconds", 3}, {"seed", 9}};
    std::string err;
    const Json objects = Json::array({{{"name", "A"}, {"components", {{{"kind", "Weather"}, {"fields", fields}}}}},
                                      {{"name", "B"}, {"components", {{{"kind", "Weather"}, {"fields", fields}}}}}});
    ASSERT_TRUE(engine->loader().AddObjects(objects, "test", err)) << err;
    std::vector<Weather*> both = engine->objects().FindAll<Weather>();
    ASSERT_EQ(both.size(), 2u);
    engine->SetTimeScale(0);
    // Five seconds of frames exceed the longest interval of 3 s, so running game time would have
    // brought a strike.
    Frames(60 * 5);
    EXPECT_EQ(both[0]->strikes(), 0);
    EXPECT_EQ(both[0]->flash(), 0.0f);
    engine->SetTimeScale(1);
    for (int i = 0; i < 60 * 20; ++i) {
        Frames(1);
        // Compared after every frame and without tolerance, so the first frame on which the two
        // differ ends the test.
        ASSERT_EQ(both[0]->strikes(), both[1]->strikes()) << "frame " << i;
        ASSERT_EQ(both[0]->flash(), both[1]->flash()) << "frame " << i;
    }
    // 20 s at no more than 3 s apart gives 6.67, so at least 6.
    EXPECT_GE(both[0]->strikes(), 6);
}

TEST_F(WeatherTest, BadFieldsAreLoggedByObjectAndFieldAndTheLightningStaysOff) {
    struct Row {
        Json fields;
        const char* line;
    } rows[] = {
        {{{"lightningMinSeconds", 5}, {"lightningMaxSeconds", 2}},
         "Weather on 'Storm': field 'lightningMaxSeconds' is below lightningMinSeconds"},
        {{{"lightningMinSeconds", -1}, {"lightningMaxSeconds", 2}},
         "Weather on 'Storm': field 'lightningMinSeconds' must be above 0"},
        {{{"lightningMinSeconds", 1}, {"lightningMaxSeconds", 2}, {"thunderDelayMin", 3}, {"thunderDelayMax", 1}},
         "Weather on 'Storm': field 'thunderDelayMax' is below thunderDelayMin"},
        {{{"rainDrops", 100}, {"rainSpeed", 0}}, "Weather on 'Storm': field 'rainSpeed' must be above 0 when it rains"},
        {{{"wetness", 1.5}}, "Weather on 'Storm': field 'wetness' must be within 0..1"},
    };
    for (const Row& r : rows) {
        Weather* w = Make(r.fields);
        ASSERT_NE(w, nullptr);
        // The log is kept from row to row, but no two rows expect the same line, so an earlier row
        // cannot satisfy a later one.
        EXPECT_TRUE(engine->log().Contains(r.line)) << r.line;
        EXPECT_FALSE(w->hasLightning()) << r.line;
        Frames(60 * 6);
        EXPECT_EQ(w->strikes(), 0) << r.line;
        // The old Storm has to go before the next row, or Make could return it instead of the new
        // one.
        engine->objects().Destroy(w->gameObject());
        Frames(1);
    }
}

TEST_F(WeatherTest, TheWindLeansAlongItsDirectionByItsStrength) {
    // The direction (3, 4) has length 5, so its unit vector is (0.6, 0.8); times 0.1 that leans
    // 0.06 along x and 0.08 along z. The field's second number is world z, not height.
    Weather* w = Make({{"windDirection", {3, 4}}, {"windStrength", 0.1}});
    const Vec3 lean = w->windLean();
    EXPECT_NEAR(lean.x, 0.06f, 1e-5f);
    EXPECT_NEAR(lean.y, 0.0f, 1e-6f);
    EXPECT_NEAR(lean.z, 0.08f, 1e-5f);
    // A zero direction has no unit vector; the lean must be exactly zero, and a NaN would fail the
    // comparison.
    w->windDirection = {0, 0};
    EXPECT_EQ(LengthSquared(w->windLean()), 0.0f);
}

}  // namespace
