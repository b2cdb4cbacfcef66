// The player camera as the "Tropical" level sets it up: its terrain and its
// solid props block the third-person camera.
#include <vector>

#include "camera_fixture.h"
#include "platform/packages/touch/touch_controls.h"
#include "platform/services/physics/physics_service.h"
#include "platform/services/ui/ui_service.h"

namespace cameratest {
namespace {

// Uses the level's own clipMask, so a prop placed on a layer outside that mask fails here by name.
TEST_F(CameraTest, InTropicalTheTerrainAndEverySolidPropBlockTheThirdPersonCamera) {
    Run("load Tropical");
    const eng::LayerMask mask = cam().clipMask;
    std::vector<eng::Collider*> colliders;
    object("Terrain").GetComponentsInChildren(colliders);
    ASSERT_FALSE(colliders.empty());
    // Kept because the props are expected to be appended to the same vector: a larger count then
    // proves that they brought colliders of their own.
    const size_t terrainColliders = colliders.size();
    object("Props").GetComponentsInChildren(colliders);
    ASSERT_GT(colliders.size(), terrainColliders) << "the props are placed by now";
    for (const eng::Collider* c : colliders)
        EXPECT_TRUE(mask.Contains(c->gameObject().layer())) << c->gameObject().name();

    // And the cast meets them: from 3 units beside a prop, toward it.
    Set("MainCamera:CameraControl.zoomDistance", 6);
    // The props were collected after the terrain, so the last entry belongs to one of them.
    const eng::Collider& prop = *colliders.back();
    const eng::Vec3 centre = prop.bounds().center;
    const Json at = {centre.x - 3, centre.y, centre.z};
    const Json r = Run("call MainCamera:CameraControl.AdjustLineOfSight " + at.dump() + " [1, 0, 0]");
    // An open path would give 0. With a distance of 6, a hit after 2 units gives 2 - 6 - 0.5 =
    // -4.5, and anything met within 4.5 units passes.
    EXPECT_LT(r["result"].get<float>(), -2) << prop.gameObject().name();
}

TEST_F(CameraTest, InTropicalTheTouchCameraButtonEntersOrbitsAndReturns) {
    Run("load Tropical");
    Frames(30);
    auto* controls = engine->objects().FindFirst<touch::TouchControls>();
    ASSERT_NE(controls, nullptr);
    // Stays negative if no button is named Camera, which the check after the loop turns into a
    // failure.
    eng::Vec2 centre{-1, -1};
    for (const auto& b : controls->buttons)
        if (b.name == "Camera") {
            eng::ScreenRect r;
            ASSERT_TRUE(engine->service<eng::UiService>()->ScreenRectOf(*b.object, r));
            centre = {r.x + r.w / 2, r.y + r.h / 2};
        }
    ASSERT_GE(centre.x, 0) << "a Camera button";
    // Every phase uses the same touch id, so each Ended belongs to the Began before it.
    auto touch = [&](touch::TouchPhase phase) { controls->OnTouch(3, phase, centre.x, centre.y); };

    touch(touch::TouchPhase::Began);
    Frames(1);
    EXPECT_TRUE(cam().thirdPersonActive);
    touch(touch::TouchPhase::Ended);
    Seconds(1);
    EXPECT_TRUE(cam().thirdPersonActive);

    touch(touch::TouchPhase::Began);
    // Past the 30 frame times in which a release returns to first person, so letting go ends only
    // the orbit.
    Seconds(0.7);
    EXPECT_TRUE(cam().rotating) << "held: orbiting";
    touch(touch::TouchPhase::Ended);
    Frames(1);
    EXPECT_FALSE(cam().rotating);
    EXPECT_TRUE(cam().thirdPersonActive);

    touch(touch::TouchPhase::Began);
    Frames(2);
    touch(touch::TouchPhase::Ended);
    Seconds(2);
    EXPECT_FALSE(cam().thirdPersonActive) << "a tap returns to first person";
}

}  // namespace
}  // namespace cameratest
