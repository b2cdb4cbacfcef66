// The orbit camera (no target, slider clamping, pitch and yaw bounds, the
// first frames), the follow camera (settling from behind, circling from a
// side bearing) and the turntable (idle spin per frame, drag).
#include <cmath>

#include "cameras/camer_orbit.h"
#include "cameras/follow_camera.h"
#include "view_fixture.h"

namespace viewtest {
namespace {

using cameras::CamerOrbit;

// A camera 10 units behind a target at the origin, and a wide slider so the
// orbit's own clamp is what limits the distance.
constexpr const char* kOrbitScene = R"([
  {"name": "Target"},
  {"name": "Slider", "components": [{"kind": "Slider", "fields": {"minValue": 0, "maxValue": 100, "value": 10}}]},
  {"name": "Cam", "position": [0, 0, -10], "components": [
    {"kind": "CamerOrbit", "fields": {"target": "Target", "_slider": "Slider"}}]}
])";

// Yaw and pitch are seeded from the starting rotation even with no target: m_orbitX takes the 20
// degree yaw and m_orbitY the 10 degree pitch. Both must still hold those values after twenty
// frames of axis input at 3.
TEST_F(ViewTest, OrbitWithoutTargetStaysWhereItIsAndIgnoresInput) {
    Build(R"([{"name": "Cam", "position": [1, 2, 3], "rotation": [10, 20, 0],
               "components": [{"kind": "CamerOrbit"}]}])");
    const eng::Quat rot = object("Cam").transform().rotation();
    Run("input axis Mouse X 3");
    Run("input axis Mouse Y 3");
    Frames(20);
    EXPECT_EQ(object("Cam").transform().position(), (eng::Vec3{1, 2, 3}));
    EXPECT_EQ(object("Cam").transform().rotation(), rot);
    EXPECT_NEAR(component<CamerOrbit>("Cam").m_orbitX, 20, 1e-3);
    EXPECT_NEAR(component<CamerOrbit>("Cam").m_orbitY, 10, 1e-3);
}

TEST_F(ViewTest, OrbitClampsTheSliderValueAndKeepsTheClampedValueInTheSettings) {
    Build(kOrbitScene);
    struct Case {
        float slider, expected;
    };
    // The clamp range is 5 to 50, ends included: 1 is raised to 5, 80 is cut to 50, and 5, 20 and
    // 50 pass unchanged. One frame is enough because the settings take the clamped value at once;
    // only m_orbitDistance is smoothed.
    for (const Case c : {Case{1, 5}, Case{5, 5}, Case{20, 20}, Case{50, 50}, Case{80, 50}}) {
        Run("set Slider:Slider.value " + std::to_string(c.slider));
        Frames(1);
        EXPECT_FLOAT_EQ(component<CamerOrbit>("Cam").orbitSettings.distance, c.expected) << "slider " << c.slider;
        EXPECT_FLOAT_EQ(Run("get Cam:CamerOrbit.orbitSettings.distance")["value"].get<float>(), c.expected);
    }
    // The smoothed distance heads for the clamped value, never the raw one.
    Run("set Slider:Slider.value 80");
    // At 4/60 of the remaining gap per frame, 600 frames leave practically nothing of it, so the
    // tolerance only has to absorb float rounding.
    Frames(600);
    EXPECT_NEAR(component<CamerOrbit>("Cam").m_orbitDistance, 50, 1e-2);
    // The target is at the origin, so the length of the camera's position is its distance from the
    // target.
    EXPECT_NEAR(eng::Length(object("Cam").transform().position()), 50, 1e-2);
}

TEST_F(ViewTest, OrbitPitchStaysWithinItsBoundsWhileTheYawAccumulates) {
    Build(kOrbitScene);
    CamerOrbit& orbit = component<CamerOrbit>("Cam");
    // An axis value set here stays in force on every later frame until it is set again. With 100
    // units a frame the pitch reaches its bound well within the five frames, first 80 and then
    // -20.
    Run("input axis Mouse Y -100");  // drag down: the pitch value rises
    Frames(5);
    EXPECT_FLOAT_EQ(orbit.m_orbitY, 80);
    Run("input axis Mouse Y 100");
    Frames(5);
    EXPECT_FLOAT_EQ(orbit.m_orbitY, -20);
    Run("input axis Mouse Y 0");
    // The yaw moves 5 degrees per axis unit and is never wrapped to a single turn: ten frames give
    // 10 * 150 = 1500, then twenty frames the other way give 1500 - 3000 = -1500.
    Run("input axis Mouse X 30");  // 150 degrees a frame
    Frames(10);
    EXPECT_FLOAT_EQ(orbit.m_orbitX, 1500);
    Run("input axis Mouse X -30");
    Frames(20);
    EXPECT_FLOAT_EQ(orbit.m_orbitX, -1500);
}

TEST_F(ViewTest, OrbitStartsFromTheCameraHeadingAndEasesOutFromTheSettingsDistance) {
    Build(R"([
      {"name": "Target", "position": [3, 0, 4]},
      {"name": "Slider", "components": [{"kind": "Slider", "fields": {"minValue": 0, "maxValue": 100, "value": 30}}]},
      {"name": "Cam", "position": [3, 0, -6], "rotation": [-10, 30, 0], "components": [
        {"kind": "CamerOrbit", "fields": {"target": "Target", "_slider": "Slider",
                                          "orbitSettings": {"distance": 12}}}]}
    ])");
    CamerOrbit& orbit = component<CamerOrbit>("Cam");
    EXPECT_NEAR(orbit.m_orbitX, 30, 1e-3);
    EXPECT_NEAR(orbit.m_orbitY, -10, 1e-3) << "a camera looking up keeps a negative pitch";
    // The smoothed distance starts from the settings' 12, neither from the 10 units that separate
    // the camera and target in the scene nor from the slider's 30.
    EXPECT_FLOAT_EQ(orbit.m_orbitDistance, 12);
    const eng::Vec3 target{3, 0, 4};
    float expected = 12;
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        // Each frame closes 4 * dt of the gap to the slider value, with dt at 1/60: 12 goes to
        // 13.2, then 14.32, then about 15.37. A change to the smoothing rate or to the fixture's
        // time step has to be matched here.
        expected += (30 - expected) * 4.0f / 60.0f;
        EXPECT_NEAR(orbit.m_orbitDistance, expected, 1e-3) << "frame " << i;
        EXPECT_NEAR(eng::Length(object("Cam").transform().position() - target), expected, 1e-3);
    }
    // The camera sits behind the target along its own view.
    const eng::Transform& cam = object("Cam").transform();
    ExpectNear(cam.position() + cam.forward() * orbit.m_orbitDistance, target, 1e-3, "looks at the target");
}

// With a target but no slider the orbit still runs, and the missing slider is reported once over
// the thirty frames, not once per frame.
TEST_F(ViewTest, OrbitWithoutSliderKeepsItsDistanceAndSaysSo) {
    Build(R"([{"name": "Target"},
              {"name": "Cam", "position": [0, 0, -10], "components": [{"kind": "CamerOrbit", "fields": {"target": "Target"}}]}])");
    Frames(30);
    EXPECT_NEAR(eng::Length(object("Cam").transform().position()), 10, 1e-3);
    Json log = Run("log")["lines"];
    int warnings = 0;
    for (const Json& l : log)
        if (l["text"].get<std::string>().find("has no _slider") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1) << log.dump();
}

// A target at the origin facing +Z and a camera 6 behind and 2 above it.
constexpr const char* kFollowBehind = R"([
  {"name": "Car"},
  {"name": "Cam", "position": [0, 2, -6], "components": [{"kind": "FollowCamera", "fields": {"target": "Car"}}]}
])";

TEST_F(ViewTest, FollowCameraStartedBehindFollowsATurnWithDampingAndSettlesBehindAgain) {
    Build(kFollowBehind);
    Frames(1);
    // The offset is target minus camera, (0, 0, 0) - (0, 2, -6), so it points from the camera to
    // the car.
    ExpectNear(component<cameras::FollowCamera>("Cam").offset, {0, -2, 6}, 1e-4, "offset taken at start");
    ExpectNear(object("Cam").transform().position(), {0, 2, -6}, 1e-3, "holds still behind");
    Run("set Car.rotation [0, 90, 0]");
    Frames(1);
    EXPECT_NEAR(SignedYaw(object("Cam").transform()), 1.5, 0.05) << "one frame: 1/60 of the turn";
    Frames(60);
    // Closing 1/60 of the remaining angle each frame gives about 90 * (1 - (59/60)^61), or 58
    // degrees, after these 61 frames. The wide bounds tell damping apart from a snap to 90 and
    // from a camera that hardly moves.
    const float afterOneSecond = SignedYaw(object("Cam").transform());
    EXPECT_GT(afterOneSecond, 30);
    EXPECT_LT(afterOneSecond, 80);
    Frames(600);
    EXPECT_NEAR(SignedYaw(object("Cam").transform()), 90, 0.1);
    // Turning the offset (0, -2, 6) by 90 degrees about the up axis gives (6, -2, 0), and the
    // car's position minus that is (-6, 2, 0).
    ExpectNear(object("Cam").transform().position(), {-6, 2, 0}, 0.02, "behind the turned car");
    // It goes on following the car as it moves.
    Run("set Car.position [10, 0, 5]");
    // Only the turn is damped. The position follows the car within the same frame: (10, 0, 5) -
    // (6, -2, 0) = (4, 2, 5).
    Frames(1);
    ExpectNear(object("Cam").transform().position(), {4, 2, 5}, 0.02, "moved with the car");
}

TEST_F(ViewTest, FollowCameraStartedAtABearingOf90KeepsCirclingAtNormalFrameRates) {
    Build(R"([
      {"name": "Car"},
      {"name": "Cam", "position": [-6, 2, 0], "components": [{"kind": "FollowCamera", "fields": {"target": "Car"}}]}
    ])");
    // Five seconds pass before measuring, so the movement counted below cannot be a brief swing at
    // the start.
    Frames(300);
    float travelled = 0;
    eng::Vec3 last = object("Cam").transform().position();
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        const eng::Vec3 now = object("Cam").transform().position();
        travelled += eng::Length(now - last);
        last = now;
        // The height is zeroed because the radius is measured on the ground plane; the 2 units of
        // height would make the length about 6.32.
        EXPECT_NEAR(eng::Length(eng::Vec3{now.x, 0, now.z}), 6, 1e-3) << "on its circle round the car";
    }
    // One lap of a circle of radius 6 is about 37.7 units, so 100 units in sixty frames is more
    // than two and a half laps. Summed straight steps can only understate the path along the
    // circle.
    EXPECT_GT(travelled, 100) << "still circling after five seconds";
}

TEST_F(ViewTest, FollowCameraWithoutTargetDoesNothing) {
    Build(R"([{"name": "Cam", "position": [1, 2, 3], "components": [{"kind": "FollowCamera"}]}])");
    Frames(10);
    EXPECT_EQ(object("Cam").transform().position(), (eng::Vec3{1, 2, 3}));
}

TEST_F(ViewTest, TurntableSpinsPerFrameUntouchedAndTurnsAgainstADrag) {
    struct Case {
        double dt;
        int frames;
        float expectedYaw;
    };
    // 2 degrees a frame: one second is 120 degrees at 60 fps, 60 at 30 fps.
    for (const Case c : {Case{1.0 / 60, 60, 120}, Case{1.0 / 30, 30, 60}}) {
        // A new engine for each time step also gives each case a fresh table at yaw 0. The last
        // one, at 30 fps with the table at 60 degrees, stays in use for the drag below.
        MakeEngine(c.dt);
        Build(R"([{"name": "Table", "components": [{"kind": "rotateCar", "fields": {"sensitivity": 2}}]}])");
        Frames(c.frames);
        EXPECT_NEAR(SignedYaw(object("Table").transform()), c.expectedYaw, 1e-2) << "dt " << c.dt;
    }
    // Dragging right (positive axis) turns it the other way, 2 degrees per unit.
    Run("input axis Mouse X 3");
    Run("input button 0 down");
    Frames(5);
    // Three units at 2 degrees each make 6 degrees a frame, 30 over five frames. The idle spin has
    // to pause while the button is held, or it would add 10 degrees back.
    EXPECT_NEAR(SignedYaw(object("Table").transform()), 60 - 30, 1e-2);
    int mouseDown = 0;
    const Json log = Run("log")["lines"];
    for (const Json& l : log)
        if (l["text"] == "Mouse down") ++mouseDown;
    EXPECT_EQ(mouseDown, 5) << "logged on every frame the button is held";
}

}  // namespace
}  // namespace viewtest
