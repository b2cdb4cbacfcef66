// Walking, sprinting, crouching, lying prone, jumping, falling, teleports and
// swimming of the rig on a terrain, driven through the engine's input.
#include <cmath>

#include "rig_fixture.h"

namespace shootertest {
namespace {

float Horizontal(eng::Vec3 a, eng::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST_F(RigTest, WalkingCarriesThePlayerOverHillyTerrain) {
    LoadScene(Json::array(), /*flatRadius=*/2);
    const eng::Vec3 start = position();
    Axis("Vertical", 1);
    Seconds(3);
    Axis("Vertical", 0);
    Seconds(0.5);
    const eng::Vec3 end = position();
    EXPECT_NEAR(Horizontal(start, end), 12, 1.5);  // walk speed 4 for 3 s, less uphill sliding
    EXPECT_GT(end.z - start.z, 10);                // facing +Z at start
    EXPECT_GT(std::abs(end.y - start.y), 0.2f) << "the test ground should not be flat";
    EXPECT_NEAR(end.y, GroundAt(end.x, end.z), 0.15f) << "the feet follow the ground";
    EXPECT_TRUE(movement().grounded);
    EXPECT_FALSE(movement().moving);
}

TEST_F(RigTest, StanceSetsSpeedCapsuleAndCameraHeight) {
    struct Case {
        const char* name;
        const char* holdKey;  // held while walking
        const char* tapKey;   // tapped before walking
        float speed, capsule, cameraHeight;
    };
    static const Case kCases[] = {
        {"walk", nullptr, nullptr, 4, 1.8f, 1.6f},
        {"sprint", "Left Shift", nullptr, 7, 1.8f, 1.6f},
        {"crouch", nullptr, "C", 2, 1.2f, 1.0f},
        {"prone", nullptr, "X", 1, 0.8f, 0.45f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoadScene();
        if (c.tapKey) Tap(c.tapKey);
        if (c.holdKey) Key(c.holdKey, true);
        Axis("Vertical", 1);
        Seconds(0.5);
        const eng::Vec3 from = position();
        Seconds(1);
        EXPECT_NEAR(Horizontal(from, position()) / 1.0f, c.speed, c.speed * 0.08f);
        EXPECT_EQ(movement().sprinting, c.holdKey != nullptr);
        EXPECT_FLOAT_EQ(movement().capsuleHeight, c.capsule);
        EXPECT_FLOAT_EQ(movement().cameraHeight, c.cameraHeight);
        // The view sits at that height above the feet (bob aside).
        EXPECT_NEAR(camera().transform().position().y - position().y, c.cameraHeight, 0.08f);
        Axis("Vertical", 0);
        if (c.holdKey) Key(c.holdKey, false);
    }
}

TEST_F(RigTest, CrouchTogglesBackToStandingAndJumpStandsUpFromProne) {
    LoadScene();
    Tap("C");
    EXPECT_TRUE(movement().crouched);
    Tap("C");
    EXPECT_FALSE(movement().crouched);
    Tap("X");
    EXPECT_TRUE(movement().prone);
    const float y = position().y;
    Tap("Space");
    Seconds(0.3);
    EXPECT_FALSE(movement().prone);
    EXPECT_NEAR(position().y, y, 0.05f) << "a jump from prone only stands up";
}

TEST_F(RigTest, JumpRisesAboutJumpHeightAndLands) {
    LoadScene();
    const float ground = position().y;
    Key("Space", true);
    Frames(1);
    Key("Space", false);
    float top = ground, peakFall = 0;
    bool sawJumping = false;
    for (int i = 0; i < 120 && !(i > 5 && movement().grounded); ++i) {
        Frames(1);
        top = std::max(top, position().y);
        sawJumping |= movement().jumping;
        if (!movement().grounded) peakFall = std::max(peakFall, movement().fallingDistance);
    }
    EXPECT_NEAR(top - ground, 1.2f, 0.1f);
    EXPECT_TRUE(sawJumping);
    EXPECT_GT(peakFall, 1.0f) << "falling distance counts down from the top of the jump";
    EXPECT_TRUE(movement().grounded);
    EXPECT_FALSE(movement().jumping);
    EXPECT_EQ(movement().fallingDistance, 0);
    EXPECT_NEAR(position().y, ground, 0.05f);
}

TEST_F(RigTest, FallingFromAHeightIsNotAJump) {
    LoadScene();
    eng::Vec3 p = position();
    player().transform().SetPosition({p.x, p.y + 4, p.z});
    float peakFall = 0;
    bool sawJumping = false;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        peakFall = std::max(peakFall, movement().fallingDistance);
        sawJumping |= movement().jumping;
    }
    EXPECT_NEAR(peakFall, 4, 0.2f);
    EXPECT_FALSE(sawJumping);
    EXPECT_TRUE(movement().grounded);
    EXPECT_GT(movement().landTime, 0);
}

TEST_F(RigTest, SettingThePlayerPositionTeleportsTheWholeRig) {
    LoadScene();
    Axis("Vertical", 1);
    Seconds(0.5);
    const float drop = movement().dropTime;
    const eng::Vec3 target{30, GroundAt(30, -25) + 0.05f, -25};
    player().transform().SetPosition(target);  // what `set Player.position [...]` does
    Axis("Vertical", 0);
    Seconds(0.5);
    const eng::Vec3 p = position();
    EXPECT_LT(Horizontal(p, target), 0.6f) << "play goes on from the new place (momentum carried over is small)";
    EXPECT_NEAR(p.y, GroundAt(p.x, p.z), 0.1f);
    EXPECT_GT(movement().dropTime, drop);
    EXPECT_LT(Horizontal(camera().transform().position(), p), 0.6f);
    // The capsule came along: a ray down onto the new spot meets the player
    // first. Off its axis, clear of the lean sphere, whose top is level with
    // the capsule's, so which of the two a ray down the middle meets first is
    // down to rounding.
    auto hit = eng::Physics::Raycast(*engine, p + eng::Vec3{0.27f, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, &player());
    // And walking continues from there.
    Axis("Vertical", 1);
    Seconds(1);
    EXPECT_NEAR(Horizontal(position(), p), 4, 0.6f);
}

TEST_F(RigTest, DeepWaterMakesThePlayerSwimAndDivingPutsTheViewUnderwater) {
    const Json pool = {{"name", "Pool"},
                       {"position", {0, 0, 20}},
                       {"components",
                        {{{"kind", "BoxCollider"}, {"fields", {{"size", {10, 6, 10}}, {"isTrigger", true}}}},
                         {{"kind", "WaterZone"}}}}};
    LoadScene(Json::array({pool}));
    auto& zone = *engine->objects().Find("Pool")->GetComponent<shooter::WaterZone>();
    EXPECT_FALSE(movement().swimming);
    player().transform().SetPosition({0, 0.5f, 20});  // the surface is at y 3
    Seconds(2);
    EXPECT_TRUE(movement().swimming);
    EXPECT_TRUE(zone.playerInside);
    EXPECT_NEAR(position().y, 3 - movement().swimDepth, 0.15f) << "floats with the head out";
    EXPECT_FALSE(zone.viewUnderwater);
    Key("C", true);  // dive
    Seconds(0.8);
    EXPECT_TRUE(zone.viewUnderwater);
    Key("C", false);
    Seconds(2);
    EXPECT_FALSE(zone.viewUnderwater);
    EXPECT_FALSE(movement().jumping);
    EXPECT_EQ(movement().fallingDistance, 0);
}

TEST_F(RigTest, LookInputTurnsThePlayerAndPitchesTheView) {
    LoadScene();
    Axis("Mouse X", 45);  // sensitivity 2: 90 degrees in one frame
    Frames(1);
    Axis("Mouse X", 0);
    Axis("Mouse Y", 10);
    Frames(2);
    Axis("Mouse Y", 0);
    Frames(1);
    EXPECT_NEAR(look().horizontal, 90, 1e-3);
    EXPECT_NEAR(look().vertical, 40, 1e-3);
    const eng::Vec3 f = camera().transform().forward();
    EXPECT_GT(f.x, 0.7f);  // turned right
    EXPECT_GT(f.y, 0.6f);  // looking up
    EXPECT_NEAR(player().transform().forward().x, 1, 1e-3) << "the body faces the view's yaw";
    Axis("Vertical", 1);
    const eng::Vec3 from = position();
    Seconds(0.5);
    EXPECT_GT(position().x - from.x, 1);  // walks where it looks
}

}  // namespace
}  // namespace shootertest
