// The touch controls drive the rig end to end: a stick to walk, a drag area
// to look, and buttons for the rest. The default layout is on a 1280 x 720
// screen; the stick's centre is at (200, 520).
#include "platform/services/ui/image.h"
#include "rig_fixture.h"

namespace shootertest {
namespace {

// Tests drive the controls by feeding touches straight to OnTouch in screen units, stepping
// frames, and reading the outcome from the rig's own movement, look and weapon state.
// LoadWithControls comes first, because CentreOf, Touch and TapButton all go through controls,
// which is null until then.
class TouchTest : public RigTest {
protected:
    touch::TouchControls* controls = nullptr;

    // Takes the caller's objects and appends the canvas, so a test can add targets to the same
    // scene.
    void LoadWithControls(const Json& extra = Json::array()) {
        Json objects = extra;
        objects.push_back({{"name", "TouchCanvas"}, {"components", {{{"kind", "TouchControls"}}}}});
        LoadScene(objects);
        controls = engine->objects().Find("TouchCanvas")->GetComponent<touch::TouchControls>();
    }
    // Reads the centre from the laid-out rectangle, so the tests follow the layout: x 100 and
    // width 50 give 125. An unknown name records a failure and returns a default point.
    eng::Vec2 CentreOf(const std::string& button) const {
        for (const auto& b : controls->buttons)
            if (b.name == button) {
                eng::ScreenRect r;
                engine->service<eng::UiService>()->ScreenRectOf(*b.object, r);
                return {r.x + r.w / 2, r.y + r.h / 2};
            }
        ADD_FAILURE() << "no button " << button;
        return {};
    }
    bool Touch(int id, touch::TouchPhase phase, eng::Vec2 p) { return controls->OnTouch(id, phase, p.x, p.y); }
    // The frame between the two touches lets the engine see the button held before it is released.
    // A failed assert here leaves only this helper, not the calling test.
    void TapButton(const std::string& name) {
        const eng::Vec2 p = CentreOf(name);
        ASSERT_TRUE(Touch(7, touch::TouchPhase::Began, p));
        Frames(1);
        Touch(7, touch::TouchPhase::Ended, p);
        Frames(1);
    }
};

TEST_F(TouchTest, PushingTheStickWalksThePlayerAndLettingGoStops) {
    LoadWithControls();
    const eng::Vec2 centre{200, 520};
    ASSERT_TRUE(Touch(1, touch::TouchPhase::Began, centre));
    Touch(1, touch::TouchPhase::Moved, centre + eng::Vec2{0, -60});  // half way up
    EXPECT_NEAR(controls->stickValue.y, 60.0f / 130, 1e-3);
    // 300 is far beyond the stick's reach of 130, so the value has to clamp to 1 rather than reach
    // 2.3.
    Touch(1, touch::TouchPhase::Moved, centre + eng::Vec2{0, -300});  // past the edge: full forward
    EXPECT_NEAR(controls->stickValue.y, 1, 1e-4);
    const eng::Vec3 from = position();
    Seconds(1);
    EXPECT_GT(position().z - from.z, 5) << "full forward also sprints";
    EXPECT_TRUE(movement().sprinting);
    // 65 of 130 to the left is half strafe with nothing forward, so the sprint must end while the
    // finger is still down.
    Touch(1, touch::TouchPhase::Moved, centre + eng::Vec2{-65, 0});
    Seconds(0.5);
    EXPECT_FALSE(movement().sprinting);
    EXPECT_LT(movement().strafeInput, -0.4f);
    Touch(1, touch::TouchPhase::Ended, centre);
    Seconds(0.3);
    EXPECT_FALSE(movement().moving);
    EXPECT_EQ(engine->input().GetAxis("Vertical"), 0);
}

TEST_F(TouchTest, DraggingTheLookAreaTurnsTheView) {
    LoadWithControls();
    ASSERT_TRUE(Touch(2, touch::TouchPhase::Began, {800, 200}));
    // Screen y grows downwards, so going from 200 to 150 counts as 50 upwards.
    Touch(2, touch::TouchPhase::Moved, {900, 150});  // right and up
    Frames(1);
    EXPECT_NEAR(look().horizontal, 100 * controls->lookSensitivity * look().sensitivityX, 1e-3);
    EXPECT_NEAR(look().vertical, 50 * controls->lookSensitivity * look().sensitivityY, 1e-3);
    Frames(1);
    EXPECT_EQ(look().horizontalDelta, 0) << "a drag is a delta, not a held axis";
    Touch(2, touch::TouchPhase::Ended, {900, 150});
}

TEST_F(TouchTest, ButtonsFireReloadThrowAndJump) {
    LoadWithControls(Json::array({TargetObject("Raptor", {0, 0, 8})}));
    // Placed relative to the player, so the shot straight ahead meets it wherever the rig came to
    // stand.
    engine->objects().Find("Raptor")->transform().SetPosition(position() + eng::Vec3{0, 0, 8});
    Frames(1);
    TapButton("Fire");
    EXPECT_EQ(weapon().shotsFired, 1);
    EXPECT_EQ(engine->objects().Find("Raptor")->GetComponent<HitCounter>()->hits, 1);
    TapButton("Reload");
    EXPECT_TRUE(weapon().reloading);
    TapButton("Grenade");
    EXPECT_EQ(weapons().offhandGrenade->ammo, 2);
    const float y = position().y;
    TapButton("Jump");
    Seconds(0.2);
    EXPECT_GT(position().y, y + 0.5f);
    // Zoom toggles on a tap, as holding a second finger down is awkward.
    Seconds(3);
    // TapButton has already lifted the finger, so the zoom seen two frames later is a kept state
    // and not a held button.
    TapButton("Zoom");
    Frames(2);
    EXPECT_TRUE(fps().zoomed);
    TapButton("Zoom");
    EXPECT_FALSE(fps().zoomed);
}

TEST_F(TouchTest, AFingerKeepsItsControlUntilItLiftsAndHidingTheControlsLetsGo) {
    LoadWithControls();
    const eng::Vec2 fire = CentreOf("Fire");
    ASSERT_TRUE(Touch(3, touch::TouchPhase::Began, fire));
    Touch(3, touch::TouchPhase::Moved, {640, 100});  // slides off the button
    Frames(2);
    EXPECT_TRUE(engine->input().GetButton(0));
    EXPECT_FALSE(Touch(4, touch::TouchPhase::Began, {5, 5})) << "no control at the top-left corner";
    ASSERT_TRUE(Touch(5, touch::TouchPhase::Began, {200, 520}));
    // Now one finger holds a button and another an axis, so hiding has both kinds of input to
    // release.
    Touch(5, touch::TouchPhase::Moved, {200, 400});
    // No Ended is sent for fingers 3 and 5, so deactivation itself has to release them; otherwise
    // firing and walking would stay on.
    engine->objects().Find("TouchCanvas")->SetActive(false);  // the vehicle's turn
    Frames(2);
    EXPECT_FALSE(engine->input().GetButton(0));
    EXPECT_EQ(engine->input().GetAxis("Vertical"), 0);
    EXPECT_EQ(controls->activeTouches, 0);
}

TEST_F(TouchTest, HiddenControlsAppearOnTheFirstTouchAndWorkMeanwhile) {
    Json objects = Json::array();
    objects.push_back({{"name", "TouchCanvas"},
                       {"components", {{{"kind", "TouchControls"}, {"fields", {{"hideUntilTouched", true}}}}}}});
    LoadScene(objects);
    controls = engine->objects().Find("TouchCanvas")->GetComponent<touch::TouchControls>();
    Frames(1);
    // The -1 for a missing button fails both checks below, as it is neither equal to 0 nor above
    // it.
    auto fireAlpha = [&] {
        for (const auto& b : controls->buttons)
            if (b.name == "Fire") return b.object->GetComponent<eng::Image>()->color.a;
        return -1.0f;
    };
    EXPECT_EQ(fireAlpha(), 0.0f);
    const eng::Vec2 centre{200, 520};
    ASSERT_TRUE(Touch(1, touch::TouchPhase::Began, centre));  // hidden, yet it takes the touch
    // No frame runs after the touch, so the controls must show themselves within OnTouch.
    EXPECT_GT(fireAlpha(), 0.0f);
    EXPECT_EQ(controls->lookArea->GetComponent<eng::Image>()->color.a, 0.0f);  // the look area stays clear
}

}  // namespace
}  // namespace shootertest
