// The player camera's third-person view: the toggle (press, tap, hold),
// entry and return distances, scroll and aim zoom, the scope switch, the
// line-of-sight pull-in, orbit and pivot modes, and the body and gun shown
// in each view.
#include <cmath>

#include "camera_fixture.h"
#include "platform/engine/model.h"

namespace cameratest {
namespace {

// Runs the same press twice, because the view starts from a different distance when the player
// sprints. The key stays down for one frame only, so the checks after it show what the press alone
// did.
TEST_F(CameraTest, APressEntersAtOnceAndItsReleaseDoesNotLeave) {
    struct Case {
        const char* name;
        bool sprint;
        float entryDistance;
    };
    static const Case kCases[] = {{"standing", false, 0.45f}, {"sprinting", true, 0.3f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Load();
        if (c.sprint) {
            Key("Left Shift", true);
            Run("input axis Vertical 1");
            Seconds(0.5);
            // Stops here if the sprint did not take hold, since the entry distance expected below
            // holds only for a sprinting player.
            ASSERT_TRUE(movement().sprinting);
        }
        Key("V", true);
        Frames(1);
        EXPECT_TRUE(cam().thirdPersonActive);
        EXPECT_TRUE(cam().tpState) << "set up on the same frame";
        EXPECT_FLOAT_EQ(cam().zoomDistance, 0.65f * 10);
        // The entry distance, already eased once toward the chosen distance.
        const float sdt = static_cast<float>(engine->time().smoothDeltaTime);
        EXPECT_NEAR(cam().smoothedDistance, eng::Lerp(c.entryDistance, 6.5f, sdt * 9), 1e-4);
        Key("V", false);
        // Long enough for a return to show, had the release started one.
        Frames(30);
        EXPECT_TRUE(cam().thirdPersonActive);
        EXPECT_FALSE(cam().tpSwitching);
        Run("input axis Vertical 0");
        Key("Left Shift", false);
    }
}

// Two limits overlap here. Orbiting starts somewhere between 3 and 21 held frames, while a release
// returns to first person if it comes within 30 frame times, so 21 frames does both and 42 only
// orbits. Aiming suppresses the orbit but not the return, and allowFirstPerson = false suppresses
// the return.
TEST_F(CameraTest, InThirdPersonTheReleaseTimeDecidesBetweenReturnAndOrbit) {
    struct Case {
        const char* name;
        int holdFrames;
        bool zoomed;
        bool allowFirstPerson;
        bool orbitsWhileHeld;
        bool returns;
    };
    static const Case kCases[] = {
        {"quick tap", 3, false, true, false, true},
        // Held long enough to orbit and still released within 30 frame times.
        {"held 0.35 s", 21, false, true, true, true},
        {"held 0.7 s", 42, false, true, true, false},
        {"zoomed hold", 21, true, true, false, true},
        {"tap, first person not allowed", 3, false, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Load();
        Set("MainCamera:CameraControl.allowFirstPerson", c.allowFirstPerson);
        EnterThirdPerson();
        // Aim goes down before the key, so the whole hold happens while zoomed.
        if (c.zoomed) Run("input button 1 down");
        Key("V", true);
        Frames(c.holdFrames);
        EXPECT_EQ(cam().rotating, c.orbitsWhileHeld);
        Key("V", false);
        Frames(1);
        EXPECT_FALSE(cam().rotating) << "the release ends any orbit";
        // tpSwitching only says that the return has begun; the view itself changes once the
        // distance has eased in, which is checked after the wait below.
        EXPECT_EQ(cam().tpSwitching, c.returns);
        Run("input button 1 up");
        // Ample time for the return: from 6.5 the gap to 0.65 shrinks by 0.85 a frame at 60 frames
        // a second and drops under 0.2 after about 21 frames.
        Seconds(2);
        EXPECT_EQ(cam().thirdPersonActive, !c.returns);
    }
}

TEST_F(CameraTest, TheReturnCompletesBelowTheSwitchDistanceAndTearsDownNextFrame) {
    Load();
    EnterThirdPerson();
    Tap("V");
    ASSERT_TRUE(cam().tpSwitching);
    // Completion resets smoothedDistance to 0, so the last value before it has to be saved ahead
    // of each frame.
    float before = cam().smoothedDistance;
    int frames = 0;
    // The cap makes a return that never completes fail at the assertion below instead of looping
    // forever.
    while (cam().thirdPersonActive && frames++ < 300) {
        before = cam().smoothedDistance;
        Frames(1);
    }
    ASSERT_FALSE(cam().thirdPersonActive);
    const float sdt = static_cast<float>(engine->time().smoothDeltaTime);
    // Together these two checks pin the exact frame. The saved distance was still at or above
    // 0.85, and one more ease step takes it below. For example, 0.877 becomes 0.65 + 0.227 * 0.85
    // = 0.843.
    EXPECT_GE(before, 0.65f + 0.2f);
    EXPECT_LT(eng::Lerp(before, 0.65f, sdt * 9), 0.65f + 0.2f) << "completed on the first frame below 0.85";
    EXPECT_FLOAT_EQ(cam().smoothedDistance, 0);
    EXPECT_FLOAT_EQ(cam().zoomDistance, 0);
    EXPECT_FLOAT_EQ(cam().currentDistance, 0);
    // Exact equality with the current time means the body was stamped in the very frame that
    // completed the return.
    EXPECT_FLOAT_EQ(player().GetComponent<shooter::ThirdPersonBody>()->switchTime, Now());
    EXPECT_TRUE(cam().tpState) << "torn down on the next frame";
    // For one frame thirdPersonActive is already false while tpState is still true; the look and
    // sway components are only checked once tpState has followed.
    Frames(1);
    EXPECT_FALSE(cam().tpState);
    EXPECT_FALSE(look().thirdPerson);
    EXPECT_TRUE(look().enabled());
    EXPECT_TRUE(cam().swayComponent->enabled());
    EXPECT_EQ(look().baseRotation, eng::Quat::Identity());
    // Back at the head, looking where the third-person view looked.
    ExpectNear(cam().transform().localPosition(), {}, 1e-4f, "the camera sits on the pivot");
    EXPECT_NEAR(cam().transform().position().y - player().transform().position().y, 1.6f, 0.05f);
}

// The scroll axis is multiplied by 5 each frame and subtracted from zoomDistance, which is held
// between 1.45 and 10.
TEST_F(CameraTest, ScrollZoomsOnlyWhileOrbitingAndStaysWithinTheLimits) {
    Load();
    EnterThirdPerson();
    Run("input scroll 0.1");
    Frames(5);
    EXPECT_FLOAT_EQ(cam().zoomDistance, 6.5f) << "not orbiting";
    // The axis keeps its value until changed, so it is zeroed before the orbit starts; otherwise
    // the distance would already have moved by the first check.
    Run("input scroll 0");
    Key("V", true);
    Frames(15);
    ASSERT_TRUE(cam().rotating);
    Run("input scroll 0.1");
    Frames(1);
    EXPECT_FLOAT_EQ(cam().zoomDistance, 6.0f) << "one unit of axis brings it 5 closer";
    // At 0.5 a frame the 4.55 left down to the limit is used up in 10 frames; the other 20 show
    // that it stays there.
    Frames(30);
    EXPECT_FLOAT_EQ(cam().zoomDistance, 1.45f);
    Run("input scroll -1");
    // Each frame adds 5, so 1.45 goes to 6.45 and then past 10, where it is cut off.
    Frames(3);
    EXPECT_FLOAT_EQ(cam().zoomDistance, 10);
    Run("input scroll 0");
    Frames(40);  // past the tap window: the release only ends the orbit
    Key("V", false);
    Frames(1);
    EXPECT_FALSE(cam().tpSwitching);
    EXPECT_FLOAT_EQ(cam().zoomDistance, 10);
}

// Aiming overwrites zoomDistance with the same 1.45 that limits scrolling, so the earlier distance
// has to be kept elsewhere to come back on release. Both changes are expected within one frame.
TEST_F(CameraTest, AimingInThirdPersonZoomsToMinZoomAndRestoresTheDistance) {
    Load();
    EnterThirdPerson();
    Run("input button 1 down");
    Frames(1);
    ASSERT_TRUE(player().GetComponent<shooter::FpsPlayer>()->zoomed);
    EXPECT_FLOAT_EQ(cam().zoomDistance, 1.45f);
    Run("input button 1 up");
    Frames(1);
    EXPECT_FLOAT_EQ(cam().zoomDistance, 6.5f);
    EXPECT_TRUE(cam().thirdPersonActive);
}

// tpScopeState marks first person as borrowed for the scope, so letting go of aim brings third
// person back without a key press. Unlike the return by key, tpState follows in the same frame in
// both directions.
TEST_F(CameraTest, AScopedWeaponShowsFirstPersonWhileZoomedAndThirdPersonAfter) {
    Load();
    Run("set Player/CameraPivot/MainCamera/Weapons/Rifle:Weapon.firstPersonZoom true");
    EnterThirdPerson();
    Run("input button 1 down");
    Frames(1);
    EXPECT_FALSE(cam().thirdPersonActive);
    EXPECT_TRUE(cam().tpScopeState);
    EXPECT_FALSE(cam().tpState) << "first person on the same frame";
    Frames(10);
    EXPECT_FALSE(cam().thirdPersonActive);
    Run("input button 1 up");
    Frames(1);
    EXPECT_TRUE(cam().thirdPersonActive);
    EXPECT_FALSE(cam().tpScopeState);
    EXPECT_TRUE(cam().tpState) << "third person set up on the same frame";
}

// The result is a correction to add to the distance: 0 when nothing blocks, otherwise hit distance
// - zoomDistance - 0.5. A wall hit at 2 gives 2 - 5 - 0.5 = -3.5, which leaves the camera at 1.5.
// Only the first hit counts, so a pane tagged NoHitMark or Usable also hides the wall behind it.
TEST_F(CameraTest, LineOfSightIsShortenedByTheFirstBlockingHit) {
    struct Case {
        const char* name;
        bool wall, glass;
        const char* glassTag;
        // Layer numbers the cast may hit; an empty array means none.
        Json clipMask;
        float expected;
    };
    // The sphere (radius 0.3) travels 2 to the wall's face and 1 to the glass's.
    const Case kCases[] = {
        {"nothing", false, false, "NoHitMark", {0}, 0},
        {"a wall", true, false, "NoHitMark", {0}, 2 - 5 - 0.5f},
        {"glass tagged NoHitMark, nothing past it", false, true, "NoHitMark", {0}, 0},
        {"NoHitMark in front of a wall", true, true, "NoHitMark", {0}, 0},
        {"Usable in front of a wall", true, true, "Usable", {0}, 0},
        {"an untagged pane in front of a wall", true, true, "Untagged", {0}, 1 - 5 - 0.5f},
        {"no layers", true, false, "NoHitMark", Json::array(), 0},
        {"other layers", true, false, "NoHitMark", {3, 9}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Load(5);
        Set("Wall.active", c.wall);
        Set("Glass.active", c.glass);
        Set("Glass.tag", c.glassTag);
        Set("MainCamera:CameraControl.clipMask", c.clipMask);
        Set("MainCamera:CameraControl.zoomDistance", 5);
        // The direction need not be of unit length.
        const Json r = Run("call MainCamera:CameraControl.AdjustLineOfSight [0, 2.4, 0] [0, 0, -2]");
        EXPECT_NEAR(r["result"].get<float>(), c.expected, 1e-3);
    }
}

TEST_F(CameraTest, AWallBehindPullsTheCameraInAtOnceThenItEasesToTheCorrection) {
    Load();
    // With no sideways offset the camera sits straight behind the player, so its z can be compared
    // directly with the distance.
    Set("MainCamera:CameraControl.offset", {0, 1.9});
    EnterThirdPerson();
    Set("MainCamera:CameraControl.zoomDistance", 5);
    Seconds(2);
    // The distance must have settled first, or the easing still under way would blur the jump
    // measured next.
    ASSERT_NEAR(cam().smoothedDistance, 5, 1e-3);
    ExpectNear(eng::Normalize(cam().direction), {0, 0, -1}, 1e-3f, "straight back");
    EXPECT_NEAR(cam().transform().position().z, -5, 0.01f);

    Set("Wall.active", true);
    Frames(1);
    // currentDistance holds the correction and smoothedDistance the chosen distance, so their sum
    // is where the camera is. The target is 5 - 3.5 = 1.5; the first frame lands on 2 and the
    // easing covers the last 0.5.
    EXPECT_NEAR(cam().currentDistance + cam().smoothedDistance, 2, 0.01f) << "in at once to 0.5 past the correction";
    Seconds(2);
    EXPECT_NEAR(cam().currentDistance + cam().smoothedDistance, 1.5f, 0.01f);
    EXPECT_NEAR(cam().transform().position().z, -1.5f, 0.02f) << "the camera stays clear of the wall";

    // A wall the camera may look through leaves the distance alone.
    Set("Wall.tag", "NoHitMark");
    // The wall is still there, but its tag now gives a correction of 0, so the sum climbs back to
    // 5.
    Seconds(2);
    EXPECT_NEAR(cam().currentDistance + cam().smoothedDistance, 5, 0.01f);
}

// Third person has two modes. In the idle orbit idleRotating and the look component's idleOrbit
// are set and angleState is clear; in pivot mode it is the other way round.
TEST_F(CameraTest, AnIdlePlayerIsOrbitedUnlessItMovesOrTheBodyKeepsLooking) {
    Load();
    EnterThirdPerson();
    EXPECT_TRUE(cam().idleRotating);
    EXPECT_TRUE(look().idleOrbit);
    EXPECT_FALSE(cam().angleState);

    Run("input axis Vertical 1");
    Frames(5);
    EXPECT_FALSE(cam().idleRotating);
    EXPECT_FALSE(look().idleOrbit);
    EXPECT_TRUE(cam().angleState) << "pivot mode: the pivot hangs behind the player";
    ExpectNear(cam().transform().position(), pivot().position(), 1e-4f, "the camera rides on the pivot");
    Run("input axis Vertical 0");
    Seconds(1);
    EXPECT_TRUE(cam().idleRotating);

    // The player is standing still again, so only this flag can account for the switch to pivot
    // mode.
    Set("Player:ThirdPersonBody.constantLooking", true);
    Frames(2);
    EXPECT_TRUE(cam().constantLooking) << "the body hands it to the camera";
    EXPECT_FALSE(cam().idleRotating);
    EXPECT_TRUE(cam().angleState);
}

TEST_F(CameraTest, ThirdPersonShowsTheBodyAndHidesTheGun) {
    Load();
    auto gunShown = [&] {
        const auto* model = object("Player/CameraPivot/MainCamera/Weapons/Rifle").GetComponentInChildren<eng::Model>();
        // A missing model also counts as hidden, so the checks that the gun is shown, before and
        // after third person, are what prove the model is there.
        return model && model->enabled();
    };
    EXPECT_FALSE(object("Player/Body").activeSelf());
    EXPECT_TRUE(gunShown());
    EnterThirdPerson();
    EXPECT_TRUE(object("Player/Body").activeSelf());
    EXPECT_FALSE(gunShown());
    Tap("V");
    Seconds(2);
    EXPECT_FALSE(cam().thirdPersonActive);
    EXPECT_FALSE(object("Player/Body").activeSelf());
    EXPECT_TRUE(gunShown());
}

}  // namespace
}  // namespace cameratest
