// The player settings' store: absent keys read as the defaults, damaged or
// hand-edited values are held to their ranges, and the frame cap and field of
// view turn into what the frame pacer and the view use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/user_settings.h"

namespace {

TEST(UserSettings, DefaultsRangesAndWhatTheyTurnInto) {
    eng::Log log;
    eng::Preferences prefs(log);
    eng::UserSettings s;
    s.Load(prefs);
    EXPECT_EQ(s.frameCap, 60);
    EXPECT_FLOAT_EQ(s.fieldOfView, 60);
    EXPECT_TRUE(s.shadows);
    EXPECT_FALSE(s.invertY);

    namespace k = eng::settingkeys;
    prefs.SetFloat(k::kLookMouse, std::numeric_limits<float>::quiet_NaN());
    prefs.SetFloat(k::kMasterVolume, 7);
    prefs.SetFloat(k::kFieldOfView, -5);
    prefs.SetInt(k::kFrameCap, 144);
    prefs.SetFloat(k::kRenderScale, std::numeric_limits<float>::infinity());
    prefs.SetString(k::kShadows, "off");  // the wrong kind reads as absent
    s.Load(prefs);
    EXPECT_FLOAT_EQ(s.lookMouse, 1);
    EXPECT_FLOAT_EQ(s.masterVolume, 1);
    EXPECT_FLOAT_EQ(s.fieldOfView, eng::UserSettings::kMinFov);
    EXPECT_EQ(s.frameCap, 60);
    EXPECT_FLOAT_EQ(s.renderScale, 1);
    EXPECT_TRUE(s.shadows);

    const struct {
        int cap;
        double seconds;
    } caps[] = {{30, 1.0 / 30}, {60, 1.0 / 60}, {0, 0}};
    for (const auto& c : caps) {
        s.frameCap = c.cap;
        EXPECT_DOUBLE_EQ(s.MinFrameSeconds(), c.seconds) << c.cap;
    }
    s.fieldOfView = 90;
    EXPECT_FLOAT_EQ(s.ScaledFov(60), 90);
    EXPECT_FLOAT_EQ(s.ScaledFov(30), 45);  // a zoomed view zooms as much
    s.invertY = true;
    EXPECT_FLOAT_EQ(s.LookYSign(), -1);
}

}  // namespace
