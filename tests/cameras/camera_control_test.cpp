// The player camera in first person: the pause guard, follow smoothing and
// its regimes, return speed, roll factors, stance offset, the landing dip on
// the gun, and the rig components that reach the camera.
#include <cmath>

#include "camera_fixture.h"

namespace cameratest {
namespace {

// With time scale 0 frames still run but no game time passes. The test plants values that would
// shift or turn the view, then compares the whole pose exactly: even a tiny smoothing step would
// fail it.
TEST_F(CameraTest, WhilePausedThePoseStaysAndOnlyTheLandingDipRuns) {
    Load();
    engine->SetTimeScale(0);
    const eng::Vec3 camAt = cam().transform().position(), pivotAt = pivot().position();
    const eng::Quat camRot = cam().transform().rotation(), pivotRot = pivot().rotation();
    // Inputs that would move and turn the view if the steps ran.
    Set("MainCamera:CameraControl.tempLerpPos", {5, 5, 5});
    Set("MainCamera:CameraControl.CameraAnglesAnim", {10, 10, 10});
    Run("input axis Mouse X 5");
    // A dip under way: its value must hold (no frame time) and still reach the gun.
    Set("MainCamera:CameraControl.landStartTime", Now());
    Set("MainCamera:CameraControl.landValue", -0.1);
    Frames(10);
    EXPECT_EQ(cam().transform().position(), camAt);
    EXPECT_EQ(pivot().position(), pivotAt);
    EXPECT_EQ(cam().transform().rotation(), camRot);
    EXPECT_EQ(pivot().rotation(), pivotRot);
    EXPECT_FLOAT_EQ(cam().landValue, -0.1f);
    // The gun gets 0.3 of the dip when not zoomed: -0.1 * 0.3 = -0.03.
    EXPECT_FLOAT_EQ(aiming().jumpAmount, -0.03f);
    // Outside a dip window the dip value is 0, paused or not.
    Set("MainCamera:CameraControl.landStartTime", Now() - 5);
    // The start is now 5 s back, outside the window, so a single frame has to clear the value
    // although the game is still paused.
    Frames(1);
    EXPECT_FLOAT_EQ(cam().landValue, 0);
    EXPECT_FLOAT_EQ(aiming().jumpAmount, 0);
}

// Three different numbers (32, 7 and 3) show which source the return speed came from. Frame 51 is
// at 0.85 s and frame 52 still inside the first second, so 32 holds even under water; twenty
// frames later the second is over and the aiming values take turn.
TEST_F(CameraTest, RollReturnSpeedIs32ForTheFirstSecondThenTheAimingValue) {
    Load(1);
    Set("Player:Aiming.rollReturnSpeed", 7);
    Set("Player:Aiming.swimRollReturnSpeed", 3);
    Frames(50);  // 0.85 s
    EXPECT_FLOAT_EQ(cam().returnSpeedAmt, 32);
    Set("MainCamera:CameraControl.viewUnderwater", true);
    Frames(1);
    EXPECT_FLOAT_EQ(cam().returnSpeedAmt, 32) << "under water too";
    Frames(20);
    EXPECT_FLOAT_EQ(cam().returnSpeedAmt, 3);
    Set("MainCamera:CameraControl.viewUnderwater", false);
    Frames(1);
    EXPECT_FLOAT_EQ(cam().returnSpeedAmt, 7);
}

// A move stamps a time that the camera shares. For 0.75 s from then the smoothing time is 0, which
// puts the follow point straight on its target, and after that it grows back to its normal value.
TEST_F(CameraTest, AfterAPlayerMoveTheFollowIsUnsmoothedAndTheGunDipHeldFor075Seconds) {
    Load();
    Run("call Pad:PlayerMover.MovePlayer");
    const float moved = Value("Pad:PlayerMover.movingTime").get<float>();
    EXPECT_FLOAT_EQ(cam().movingTime, moved) << "the mover hands its time to the camera";
    // A dip under way while the player is moved.
    cam().landState = false;
    Frames(1);
    EXPECT_FLOAT_EQ(cam().lerpSpeedAmt, 0);
    ExpectNear(cam().tempLerpPos, cam().targetPos, 1e-3f, "the follow point is on the target at once");
    Frames(4);
    // The dip itself is running, only its way to the gun is blocked: gunDown is below zero while
    // the amount passed to aiming stays 0.
    EXPECT_LT(cam().gunDown, 0);
    EXPECT_FLOAT_EQ(aiming().jumpAmount, 0);

    // Steps to the first frame with smoothing again. The cap of 100 frames turns a camera that
    // never recovers into a failed check and not an endless loop.
    int frames = 0;
    while (cam().lerpSpeedAmt == 0 && frames++ < 100) Frames(1);
    EXPECT_GE(Now(), moved + 0.75f);
    // Together with the line above this pins the change to one frame: this one is at or past the
    // limit, the one before it was not.
    EXPECT_LT(Now() - static_cast<float>(kDt), moved + 0.75f);
    // One second per second of frame time back to camSmoothSpeed: 0.075 s.
    EXPECT_NEAR(cam().lerpSpeedAmt, kDt, 1e-5);
    // The value grows by the frame time: 1/60 is about 0.017, four frames make 0.067, and the
    // fifth would make 0.083 but is capped at 0.075.
    Frames(3);
    EXPECT_NEAR(cam().lerpSpeedAmt, 4 * kDt, 1e-5);
    Frames(1);
    EXPECT_FLOAT_EQ(cam().lerpSpeedAmt, 0.075f);
}

// The normal place depends on the detached flag: a detached player should have no parent, an
// attached one should hang under its main object. These two keep 0.075, and each mismatch settles
// at 0.01.
TEST_F(CameraTest, APlayerHangingAnywhereButItsNormalPlaceSettlesTheSmoothingAt001) {
    struct Case {
        const char* name;
        bool rootDetached;
        bool underCarrier;   // the player object's parent
        bool carrierIsMain;  // the movement's main object
        float expected;
    };
    static const Case kCases[] = {
        {"detached scene root", true, false, false, 0.075f},
        {"detached but parented", true, true, false, 0.01f},
        {"under its main object", false, true, true, 0.075f},
        {"attached but a root", false, false, true, 0.01f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Load(1);
        Set("Player:FpsPlayer.rootDetached", c.rootDetached);
        // The main object and the parent are set separately, so that a case can make them
        // disagree.
        if (c.carrierIsMain) Set("Player:FpsMovement.mainObj", "Carrier");
        if (c.underCarrier) player().transform().SetParent(&object("Carrier").transform());
        Seconds(1);
        EXPECT_FLOAT_EQ(cam().lerpSpeedAmt, c.expected);
    }
}

// Stamps a recenter by hand and moves the player 4 units; one frame must bring the follow point
// along. The second move comes ten frames (about 0.17 s) later, past the window, and spans 8
// units, so a smoothed follow is still more than 1 away after a frame.
TEST_F(CameraTest, ShortlyAfterARecenterTheFollowPointJumpsToThePlayer) {
    Load();
    Set("Player.position", {4, 0, 0});
    Set("Player:WorldRecenter.recenterTime", Now());
    Frames(1);
    ExpectNear(cam().tempLerpPos, player().transform().position(), 1e-3f, "snapped");
    // A tenth of a second (at time scale 1) later it smooths again.
    Frames(10);
    Set("Player.position", {-4, 0, 0});
    Frames(1);
    EXPECT_GT(eng::Distance(cam().tempLerpPos, player().transform().position()), 1);
}

// The roll depends on sprinting alone: 1.5 or 1 in every row. The look roll is the aiming value
// times -100 in the plain cases (0.02 gives -2, 0.015 gives -1.5). Water wins over slow motion, so
// the last two rows agree.
TEST_F(CameraTest, RollFactorsFollowSprintTimeScaleAndWater) {
    struct Case {
        const char* name;
        bool sprint;
        float timeScale;
        bool underwater;
        float roll, lookRoll;
    };
    // Aiming's template values: sprint strafe roll 1.5, walk 1, look roll
    // 0.02, slow-motion 0.01, swim 0.015.
    static const Case kCases[] = {
        {"sprint", true, 1, false, 1.5f, 0},
        {"sprint in slow motion", true, 0.5f, false, 1.5f, -5},
        {"sprint under water", true, 1, true, 1.5f, 0},
        {"walk", false, 1, false, 1, -2},
        {"walk in slow motion", false, 0.5f, false, 1, -2.5f},
        {"under water", false, 1, true, 1, -1.5f},
        {"under water in slow motion", false, 0.5f, true, 1, -1.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Load();
        Set("MainCamera:CameraControl.viewUnderwater", c.underwater);
        engine->SetTimeScale(c.timeScale);
        if (c.sprint) Key("Left Shift", true);
        Run("input axis Vertical 1");
        Seconds(0.5);
        // Stops the case if the player did not get into the state it is about; the factors would
        // then belong to another row.
        ASSERT_EQ(movement().sprinting, c.sprint);
        EXPECT_FLOAT_EQ(cam().rollAmt, c.roll);
        EXPECT_FLOAT_EQ(cam().lookRollAmt, c.lookRoll);
        // Input and time scale are put back, so that the next case starts from rest.
        Run("input axis Vertical 0");
        Key("Left Shift", false);
        engine->SetTimeScale(1);
    }
}

// The height offset is 1.9, so crouching on the move gives 0.95, prone -1.33 and a zoomed swim
// -0.57. Movement matters only when crouched: standing gives 0 and prone -0.7 whether or not the
// player moves.
TEST_F(CameraTest, StanceOffsetScalesTheHeightOffsetByCrouchProneAndMovement) {
    struct Case {
        const char* name;
        const char* tapKey;
        bool walk;
        bool swim, zoom;
        float factor;
    };
    static const Case kCases[] = {
        {"standing, walking", nullptr, true, false, false, 0},   {"crouched, still", "C", false, false, false, 0},
        {"crouched, moving", "C", true, false, false, 0.5f},     {"prone", "X", false, false, false, -0.7f},
        {"prone, moving", "X", true, false, false, -0.7f},       {"swimming", nullptr, false, true, false, 0},
        {"swimming, zoomed", nullptr, false, true, true, -0.3f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Load();
        // The pool has to be active and the player inside it before time runs, or there is no
        // swimming to measure.
        if (c.swim) {
            Set("Pool.active", true);
            Set("Player.position", {0, 0, 20});
        }
        if (c.zoom) Run("input button 1 down");
        if (c.tapKey) Tap(c.tapKey);
        if (c.walk) Run("input axis Vertical 1");
        Seconds(1.5);
        ASSERT_EQ(movement().moving, c.walk);
        ASSERT_EQ(movement().swimming, c.swim);
        ASSERT_EQ(player().GetComponent<shooter::FpsPlayer>()->zoomed, c.zoom);
        const float y = cam().offsetAmt.y;
        EXPECT_FLOAT_EQ(y, 1.9f) << "the template's height offset";
        EXPECT_FLOAT_EQ(cam().stancePos, y * c.factor);
        // stancePos is the target and is right at once; stancePosAmt follows it smoothly, hence
        // the 1.5 s of waiting and the wider tolerance.
        EXPECT_NEAR(cam().stancePosAmt, y * c.factor, 0.01f);
        Run("input axis Vertical 0");
        Run("input button 1 up");
    }
}

// The dip goes down by the frame time, then back up. At 60 fps it is lowest on frame 11 with
// -11/60, about -0.183, is at -10/60 on frame 12 and over on frame 22. At 5 fps the step of 0.2 is
// cut to 0.1, so frame 1 gives -0.1 and frame 2 is back at 0.
TEST_F(CameraTest, LandingDipStepsByTheFrameTimeUpToATenthAndReachesTheGun) {
    struct Case {
        const char* name;
        double dt;
        bool zoomed;
        // landValue after frames 1, 11, 12 and 21 of a dip that starts on frame 1.
        float expected[4];
        float gunShare;
    };
    const float f = 1.0f / 60;
    const Case kCases[] = {
        {"60 fps", 1.0 / 60, false, {-f, -11 * f, -10 * f, -f}, 0.3f},
        {"60 fps zoomed", 1.0 / 60, true, {-f, -11 * f, -10 * f, -f}, 0.1f},
        // At 5 fps the second frame is already past the half: one step down, one up.
        {"5 fps", 0.2, false, {-0.1f, 0, 0, 0}, 0.3f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Load();
        if (c.zoomed) {
            Run("input button 1 down");
            Frames(1);
            ASSERT_TRUE(player().GetComponent<shooter::FpsPlayer>()->zoomed);
        }
        cam().landState = false;  // re-armed: the next grounded frame starts a dip
        float values[22];
        float gun[22];
        for (int i = 0; i < 22; ++i) {
            // Steps the engine directly because the frame length differs from case to case.
            engine->Step(c.dt);
            values[i] = cam().landValue;
            gun[i] = aiming().jumpAmount;
        }
        // Frame numbers count from 1 and the arrays from 0, hence the - 1 below. Frames 11 and 12
        // lie on either side of the turning point.
        const int frames[4] = {1, 11, 12, 21};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(values[frames[k] - 1], c.expected[k], 1e-5) << "frame " << frames[k];
            EXPECT_NEAR(gun[frames[k] - 1], c.expected[k] * c.gunShare, 1e-5) << "frame " << frames[k];
        }
        EXPECT_FLOAT_EQ(values[21], 0) << "over after landTime";
        Run("input button 1 up");
    }
}

// Runs the whole chain from a real jump, without setting any landing state by hand. The lowest
// values are kept frame by frame, because the dip lasts about a third of a second and is long over
// when the 120 frames end.
TEST_F(CameraTest, AJumpLandingDipsTheGunBelowItsRest) {
    Load();
    const shooter::GunSway& sway = *cam().swayComponent;
    const float rest = sway.restPosition.y;
    Tap("Space");
    float lowestDip = 0, lowestGun = rest;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        lowestDip = std::min(lowestDip, aiming().jumpAmount);
        lowestGun = std::min(lowestGun, sway.transform().localPosition().y);
    }
    EXPECT_NEAR(lowestDip, -0.3f * 0.175f, 0.01f);
    // The dip is about 0.05, so a limit of 0.04 proves that it reached the gun's transform and
    // still leaves some slack.
    EXPECT_LT(lowestGun, rest - 0.04f);
}

TEST_F(CameraTest, TheRigReachesTheCameraThroughItsInterface) {
    Load();
    // What the NPC controller reads.
    EXPECT_EQ(cam().playerObj.get(), &player());
    EXPECT_EQ(cam().weaponObj.get(), &object("Player/CameraPivot/MainCamera/Weapons"));
    // The third-person body hands itself over when it starts.
    EXPECT_EQ(cam().bodyComponent.get(), player().GetComponent<shooter::ThirdPersonBody>());
    EXPECT_EQ(cam().bodyObject.get(), &object("Player/Body"));
    // The water zone: a dive takes the view under its surface, and out again.
    Set("Pool.active", true);
    Set("Player.position", {0, 0, 20});
    Seconds(1);
    EXPECT_TRUE(movement().swimming);
    EXPECT_FALSE(cam().viewUnderwater) << "floating, the head is out";
    // C is held, not tapped, for the whole dive, and let go before the player is put back on land.
    Key("C", true);
    Seconds(1);
    EXPECT_TRUE(cam().viewUnderwater);
    Key("C", false);
    Set("Player.position", {0, 0, 0});
    Seconds(0.5);
    EXPECT_FALSE(cam().viewUnderwater);
    // With the camera switched off the rig places the view itself again.
    EXPECT_FALSE(Value("Player/CameraPivot:CameraBob.placesCamera").get<bool>());
    // Camera and bob must not both place the view. The bob takes over within one frame once the
    // camera is off.
    cam().SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(Value("Player/CameraPivot:CameraBob.placesCamera").get<bool>());
}

TEST_F(CameraTest, AnimationStatesPastNinetyNineHundredthsClearTheAnimatedAngles) {
    Load();
    // Any machine will do: its default state ("Idle") lasts 2 s.
    eng::AnimatorComponent& anim = cam().gameObject().AddComponent<eng::AnimatorComponent>();
    cam().animationController = &anim;
    struct Case {
        float normalizedTime;
        bool cleared;
    };
    // The state lasts 2 s, so 0.995 means advancing 1.99 s. The middle case fixes the limit
    // itself: at exactly 0.99 the angles stay.
    for (const Case c : {Case{0.5f, false}, Case{0.99f, false}, Case{0.995f, true}}) {
        SCOPED_TRACE(c.normalizedTime);
        // Sets the controller anew for each case, so that the time starts from zero; the check
        // after Advance confirms it.
        ASSERT_TRUE(anim.SetController("npc"));
        anim.Advance(2 * c.normalizedTime);
        ASSERT_FLOAT_EQ(anim.normalizedTime(), c.normalizedTime);
        cam().CameraAnglesAnim = {1, 2, 3};
        // Called by hand and not through a frame, which would also move the animator on from the
        // time under test.
        cam().Update();
        EXPECT_EQ(cam().CameraAnglesAnim == eng::Vec3{}, c.cleared);
    }
}

// The remainder by 360 keeps its sign, so -370 becomes -10. It does not wrap to the nearest turn:
// 350 stays 350 and is clamped to 85, where a wrapped -10 would have passed.
TEST_F(CameraTest, ClampAngleTakesTheRemainderThenClamps) {
    struct Case {
        float angle, min, max, expected;
    };
    static const Case kCases[] = {
        {370, -360, 360, 10}, {-370, -360, 360, -10}, {350, -25, 85, 85}, {-30, -25, 85, -25}, {40, -25, 85, 40},
    };
    for (const Case& c : kCases)
        EXPECT_FLOAT_EQ(cameras::CameraControl::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
}

}  // namespace
}  // namespace cameratest
