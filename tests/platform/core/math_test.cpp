#include "platform/core/math.h"
#include "platform/core/random.h"

#include <gtest/gtest.h>

using namespace eng;

namespace {

void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(Rotation, EulerAxesFollowTheLeftHandedConvention) {
    // Positive yaw turns forward to the right; positive pitch tips it down.
    ExpectVec(Quat::Euler(0, 90, 0) * Vec3::Forward(), {1, 0, 0});
    ExpectVec(Quat::Euler(90, 0, 0) * Vec3::Forward(), {0, -1, 0});
    // Z about Z first: roll 90 sends right to up, then yaw 90 leaves up as up.
    ExpectVec(Quat::Euler(0, 90, 90) * Vec3::Right(), {0, 1, 0});
    // X before Y: pitch 90 then yaw 90 sends forward to straight down.
    ExpectVec(Quat::Euler(90, 90, 0) * Vec3::Forward(), {0, -1, 0});
    // Pitch 45 then yaw 90: forward goes right and down.
    float h = std::sqrt(0.5f);
    ExpectVec(Quat::Euler(45, 90, 0) * Vec3::Forward(), {h, -h, 0});
}

TEST(Rotation, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{10, 20, 30}, {350, 45, 5}, {0, 270, 0}, {80, 10, 300}};
    for (Vec3 e : cases) {
        Vec3 back = Quat::Euler(e).EulerAngles();
        ExpectVec(back, e, 1e-2f);
    }
}

TEST(Rotation, LookRotationFacesItsTarget) {
    ExpectVec(Quat::LookRotation({1, 0, 0}) * Vec3::Forward(), {1, 0, 0});
    ExpectVec(Quat::LookRotation({0, 0, -1}) * Vec3::Up(), {0, 1, 0});
    EXPECT_EQ(Quat::LookRotation({0, 0, 0}), Quat::Identity());
}

TEST(Rotation, SlerpClampsAndTakesTheShortArc) {
    Quat a = Quat::Euler(0, 10, 0), b = Quat::Euler(0, 350, 0);
    EXPECT_NEAR(Slerp(a, b, 0.5f).EulerAngles().y, 0.0f, 1e-3f);
    EXPECT_NEAR(Slerp(a, b, 2.0f).EulerAngles().y, 350.0f, 1e-2f);
}

TEST(Scalar, InterpolationHelpers) {
    EXPECT_FLOAT_EQ(Lerp(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Repeat(-1.0f, 360.0f), 359.0f);
    EXPECT_FLOAT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(MoveTowards(0.0f, 2.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(AngleBetween(Vec3{1, 0, 0}, Vec3{0, 0, 1}), 90.0f);
    EXPECT_EQ(FloorToInt(87.6f), 87);
    EXPECT_EQ(FloorToInt(-0.5f), -1);
    EXPECT_EQ(FloorToInt(1e20f), 2147483647);
}

TEST(Scalar, SmoothDampMatchesHandComputedSteps) {
    // T = 1, dt = 0.1: omega = 2, x = 0.2,
    // decay = 1 / (1 + 0.2 + 0.48*0.04 + 0.235*0.008) = 1 / 1.22108 = 0.818948
    // change = -10, temp = (0 + 2*-10)*0.1 = -2, v = (0 - 2*-2)*decay = 3.275792
    // out = 10 + (-10 - 2) * decay = 0.172624
    float v = 0;
    float out = SmoothDamp(0.0f, 10.0f, v, 1.0f, -1.0f, 0.1f);
    EXPECT_NEAR(out, 0.172624f, 1e-4f);
    EXPECT_NEAR(v, 3.275792f, 1e-4f);
    // A maximum speed of 1 limits the change to 1 unit: out = 1 - 1.2*decay.
    v = 0;
    out = SmoothDamp(0.0f, 10.0f, v, 1.0f, 1.0f, 0.1f);
    EXPECT_NEAR(out, 1.0f - 1.2f * 0.818948f, 1e-4f);
    // Never overshoots.
    v = 100;
    EXPECT_FLOAT_EQ(SmoothDamp(9.9f, 10.0f, v, 0.1f, -1.0f, 0.1f), 10.0f);
}

TEST(RandomRanges, IntegerExcludesUpperFloatIncludesIt) {
    Random r(7);
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(200, 400);
        ASSERT_GE(v, 200);
        ASSERT_LT(v, 400);
        sawLow |= v == 200;
        float f = r.Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawLow);
    EXPECT_EQ(r.Range(5, 5), 5);
}

TEST(RandomRanges, Pcg32MatchesTheReferenceSequence) {
    Pcg32 g(12345u, 1442695040888963407ULL);
    EXPECT_EQ(g.Next(), 1321476956u);
    EXPECT_EQ(g.Next(), 17539747u);
    EXPECT_EQ(g.Next(), 3348728241u);
}
