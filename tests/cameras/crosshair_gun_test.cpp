// The crosshair's clip per hit kind (and on open sky), without restarting a
// playing clip, the look its clips give the widget, and the display gun's
// per-frame spin.
#include <algorithm>
#include <cmath>

#include "cameras/crosss_hair_transform.h"
#include "platform/engine/camera.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/rect_placement.h"
#include "view_fixture.h"

namespace viewtest {
namespace {

// The camera looks along +Z from the origin, inside a capsule collider of its
// own rig (the player's capsule in a level). Targets stand at x = 0, 10, 20,
// 30 (at z 10), each a box the camera is turned to face:
//  - FleshBody: a rigid body tagged Flesh whose collider is an untagged child;
//  - FleshRock: a collider tagged Flesh with no rigid body;
//  - Armour: a collider tagged Flesh on an untagged rigid body, as a
//    dinosaur's bone hit volumes under its "Enemy" body;
//  - Wall: an untagged collider;
//  - Crouched: a Flesh collider 15 degrees below the first, seen through the
//    rig's own capsule (a ray pointing down from inside it meets it at 0).
constexpr const char* kCrosshairScene = R"([
  {"name": "Viewer", "components": [
     {"kind": "CapsuleCollider", "fields": {"radius": 0.35, "height": 1.8, "center": [0, -0.7, 0]}}], "children": [
     {"name": "MainCamera", "tag": "MainCamera", "components": [{"kind": "Camera"}]}]},
  {"name": "FleshBody", "tag": "Flesh", "position": [0, 0, 10], "components": [
     {"kind": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false}}],
   "children": [{"name": "Hide", "components": [{"kind": "BoxCollider", "fields": {"size": [2, 2, 2]}}]}]},
  {"name": "FleshRock", "tag": "Flesh", "position": [10, 0, 10], "components": [
     {"kind": "BoxCollider", "fields": {"size": [2, 2, 2]}}]},
  {"name": "Armour", "position": [20, 0, 10], "components": [
     {"kind": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false}}],
   "children": [{"name": "Plate", "tag": "Flesh", "components": [{"kind": "BoxCollider", "fields": {"size": [2, 2, 2]}}]}]},
  {"name": "Wall", "position": [30, 0, 10], "components": [{"kind": "BoxCollider", "fields": {"size": [2, 2, 2]}}]},
  {"name": "Crouched", "tag": "Flesh", "position": [0, -2.68, 10], "components": [
     {"kind": "BoxCollider", "fields": {"size": [2, 2, 2]}}]},
  {"name": "Canvas", "components": [{"kind": "Canvas"}], "children": [
    {"name": "Crosshair", "components": [
      {"kind": "RectPlacement", "fields": {"size": [6, 6]}},
      {"kind": "Image", "fields": {"color": [1, 1, 1, 1]}},
      {"kind": "ClipAnimation", "fields": {"playAutomatically": false, "clips": [
        {"name": "crosshair", "length": 0.2, "wrap": "ClampForever"},
        {"name": "crosshairout", "length": 0.2, "wrap": "ClampForever"}]}},
      {"kind": "ClipLook", "fields": {"looks": [
        {"clip": "crosshair", "size": [16, 16], "color": [1, 0, 0, 1]},
        {"clip": "crosshairout", "size": [6, 6], "color": [1, 1, 1, 1]}]}},
      {"kind": "CrosssHairTransform"}]}]}
])";

class CrosshairTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        Build(kCrosshairScene);
        Frames(2);
    }
    // Aims the camera at the box at x (or at the sky with a pitch of -90).
    void AimAt(float x) {
        const float yaw = std::atan2(x, 10.0f) * 180.0f / 3.14159265f;
        Run("set MainCamera.rotation " + Json::array({0.0f, yaw, 0.0f}).dump());
    }
    void AimAtSky() { Run("set MainCamera.rotation [-90, 0, 0]"); }
    eng::ClipAnimation& clips() const { return component<eng::ClipAnimation>("Canvas/Crosshair"); }
    float ClipTime(const char* name) const {
        for (const eng::ClipState& s : clips().player().Clips())
            if (s.def.name == name) return s.timeSeconds;
        return -1;
    }
};

TEST_F(CrosshairTest, TakesItsCameraFromTheMainCameraAtStart) {
    EXPECT_EQ(component<cameras::CrosssHairTransform>("Canvas/Crosshair").cam.get(),
              object("MainCamera").GetComponent<eng::Camera>());
}

TEST_F(CrosshairTest, PlaysTheClipOfWhatTheCentreRayHits) {
    struct Case {
        float x;
        const char* what;
        const char* clip;
    };
    for (const Case c :
         {Case{0, "a Flesh rigid body through its untagged collider", "crosshair"},
          Case{30, "an untagged wall", "crosshairout"}, Case{10, "a Flesh collider without a body", "crosshair"},
          Case{20, "a Flesh collider on an untagged body", "crosshair"}}) {
        AimAt(c.x);
        Frames(1);
        EXPECT_TRUE(clips().IsPlaying(c.clip)) << c.what;
        EXPECT_EQ(clips().playingClips().size(), 1u) << c.what << ": the other clip stops";
    }
}

TEST_F(CrosshairTest, LookingDownThroughItsOwnRigItStillSeesTheFlesh) {
    AimAt(30);
    Frames(1);
    ASSERT_TRUE(clips().IsPlaying("crosshairout"));
    Run("set MainCamera.rotation [15, 0, 0]");
    Frames(1);
    EXPECT_TRUE(clips().IsPlaying("crosshair"));
}

TEST_F(CrosshairTest, OpenSkyKeepsTheLastClipAndARepeatedHitDoesNotRestartIt) {
    AimAt(0);
    Frames(1);
    const float first = ClipTime("crosshair");
    Frames(3);
    EXPECT_GT(ClipTime("crosshair"), first) << "requested again every frame, it keeps running";
    AimAtSky();
    Frames(30);
    EXPECT_TRUE(clips().IsPlaying("crosshair")) << "nothing hit: unchanged";
    AimAt(30);
    Frames(1);
    EXPECT_TRUE(clips().IsPlaying("crosshairout"));
}

TEST_F(CrosshairTest, OverFleshTheCrosshairGrowsAndTurnsRedThenShrinksBack) {
    AimAt(0);
    Frames(30);  // past the clip's 0.2 s
    const auto& rect = component<eng::RectPlacement>("Canvas/Crosshair");
    const auto& image = component<eng::Image>("Canvas/Crosshair");
    EXPECT_FLOAT_EQ(rect.size.x, 16);
    EXPECT_FLOAT_EQ(image.color.g, 0);
    AimAt(30);
    Frames(3);
    EXPECT_GT(rect.size.x, 6) << "on its way back";
    EXPECT_LT(rect.size.x, 16);
    Frames(30);
    EXPECT_FLOAT_EQ(rect.size.x, 6);
    EXPECT_FLOAT_EQ(image.color.g, 1);
}

TEST_F(ViewTest, DisplayGunTurnsItsSpeedEveryFrame) {
    struct Case {
        double dt;
        float degreesAfterOneSecond;
    };
    for (const Case c : {Case{1.0 / 60, 30}, Case{1.0 / 30, 15}}) {
        MakeEngine(c.dt);
        // Tilted, so a turn about the world's up axis would show.
        Build(R"([{"name": "Gun", "rotation": [0, 0, 20], "components": [{"kind": "GunRatate"}]}])");
        const eng::Transform& gun = object("Gun").transform();
        const eng::Vec3 up = gun.up(), forward = gun.forward();
        Run("seconds 1");
        ExpectNear(gun.up(), up, 1e-4, "turns about its own up axis");
        const float turned = std::acos(std::clamp(eng::Dot(gun.forward(), forward), -1.0f, 1.0f)) * 180 / 3.14159265f;
        EXPECT_NEAR(turned, c.degreesAfterOneSecond, 0.6) << "dt " << c.dt;
    }
}

}  // namespace
}  // namespace viewtest
