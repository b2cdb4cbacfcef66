// What each player setting changes, on the shipped game: mouse and touch look
// speed and invert-Y, the field of view, shadows, draw distance, vegetation
// density and render scale in the drawn frame, the music and effects volumes
// on the audio sources (with the master volume over both), the left-handed
// touch layout and button size, and the captions of sounds out of sight.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/console.h"
#include "app/game_setup.h"
#include "app/input_bridge.h"
#include "app/scene_view.h"
#include "frontend/music_manager.h"
#include "frontend/sound_captions.h"
#include "platform/engine/camera.h"
#include "platform/packages/touch/touch_controls.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/services/audio/audio_source_state.h"
#include "platform/services/render/model_registry.h"
#include "platform/services/ui/rect_placement.h"
#include "support/game_fixture.h"

namespace {

// Loads the model folder on the first call and hands back the same registry after that, so a view
// can keep a reference to it for a whole test. The load check is an EXPECT because gtest's ASSERT
// macros return without a value and would not compile in a lambda that returns the registry.
const eng::ModelRegistry& Models() {
    static const eng::ModelRegistry models = [] {
        eng::ModelRegistry r;
        std::string error;
        EXPECT_TRUE(r.LoadFolder(std::string(PRIMEVAL_ASSETS) + "/models", error)) << error;
        return r;
    }();
    return models;
}

class SettingsEffects : public testsupport::GameTest {
protected:
    void SetUp() override { Boot(PRIMEVAL_ASSETS, 1); }
    // The live settings object, not a copy: a write here is seen by whatever reads the settings
    // next, be it the input bridge, the view's Fill or a stepped frame.
    eng::UserSettings& user() { return engine->settings(); }
};

// Feeds one mouse motion through the bridge for each row. At look speed 1, dx 10 gives 1.0, so a
// unit of motion is worth 0.1 on the axis. Window y grows downwards, so dy 4 gives -0.4, and
// inverting turns the sign: 4 * 0.1 * 0.5 = 0.2 in the last row.
TEST_F(SettingsEffects, MouseLookFollowsItsOwnSensitivityAndInvertY) {
    eng::Input input;
    app::InputBridge bridge{input};
    // Called once, before the rows: the bridge has to read the settings through this pointer at
    // each motion, or the later rows would still get the first row's speed.
    bridge.SetSettings(&user());
    eng::WindowEvent move;
    move.type = eng::WindowEventType::MouseMotion;
    move.dx = 10, move.dy = 4;
    const struct {
        float look;
        bool invert;
        float x, y;
    } rows[] = {{1, false, 1.0f, -0.4f}, {2, false, 2.0f, -0.8f}, {0.5f, true, 0.5f, 0.2f}};
    for (const auto& row : rows) {
        user().lookMouse = row.look;
        user().invertY = row.invert;
        bridge.Handle(move, false, false);
        // Makes the handled motion readable as this frame's axis value. The expected numbers are
        // those of a single motion, so nothing may carry over from the row before.
        input.BeginFrame();
        EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), row.x) << row.look;
        EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), row.y) << row.look;
    }
}

// Fills the same frame again after each change of settings, with no game frame run in between. The
// scene therefore stands still, and a difference between two fills comes from the settings alone.
TEST_F(SettingsEffects, GraphicsSettingsShapeTheDrawnFrame) {
    Run("load Tropical");
    Run("frames 2");
    app::SceneView view(*engine, Models());
    eng::RenderFrame frame;
    view.Fill(frame);
    const eng::Camera* cam = engine->objects().FindWithTag("MainCamera")->GetComponent<eng::Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(frame.camera.fovYDeg, cam->fieldOfView);  // 60 leaves the level's own angle
    EXPECT_GT(frame.shadowDistance, 0);
    EXPECT_FLOAT_EQ(frame.renderScale, 1);
    const size_t allModels = frame.models.size();

    user().fieldOfView = 75;
    user().shadows = false;
    user().drawDistance = 150;
    user().renderScale = 0.5f;
    user().vegetationDensity = 0.25f;
    view.Fill(frame);
    // The setting scales the level's angle and does not replace it: 75 / 60 is 1.25, so a camera
    // at 40 degrees would be drawn at 50. Keep the order of the factors, because a bracketed (75 /
    // 60) would be integer division and give 1.
    EXPECT_FLOAT_EQ(frame.camera.fovYDeg, cam->fieldOfView * 75 / 60);
    EXPECT_FLOAT_EQ(frame.shadowDistance, 0);
    // Upper bounds and not exact values, which leaves room for a level whose own clip or fog ends
    // nearer than the setting.
    EXPECT_LE(frame.camera.farClip, 150);
    EXPECT_LE(frame.fogEnd, 150);
    EXPECT_LT(frame.fogStart, frame.fogEnd);
    EXPECT_FLOAT_EQ(frame.renderScale, 0.5f);
    // A quarter of the scattered props stay (about; each keeps its own share).
    const size_t thinned = frame.models.size();
    // The bound is loose because only scattered props are thinned and the other models stay. With
    // 400 models at full density, fewer than 300 may remain.
    EXPECT_LT(thinned, allModels * 3 / 4) << allModels;
    EXPECT_GT(thinned, 10u);

    // The same props stay from one frame to the next.
    view.Fill(frame);
    EXPECT_EQ(frame.models.size(), thinned);
    // Only the density goes back. Draw distance is still 150 and shadows are still off, so a
    // return to the full count shows that density alone had removed the models.
    user().vegetationDensity = 1;
    view.Fill(frame);
    EXPECT_EQ(frame.models.size(), allModels);
}

// The group gain is the master volume times the group's own: 0.5 * 0.4 = 0.2 for music and 0.5 *
// 0.2 = 0.1 for effects. The source's own volume stays untouched and is multiplied in by
// EffectiveVolume.
TEST_F(SettingsEffects, MusicAndEffectsVolumesUnderTheMasterVolume) {
    Run("load Tropical");
    Run("frames 2");
    std::vector<eng::AudioSource*> sources;
    engine->objects().FindAll(sources);
    eng::AudioSource* music = nullptr;
    eng::AudioSource* effect = nullptr;
    for (eng::AudioSource* s : sources) {
        // The music source is the one that shares its object with the music manager. The first
        // other source that is active and enabled stands for the effects.
        if (s->GetComponent<frontend::MusicManager>()) music = s;
        else if (!effect && s->isActiveAndEnabled()) effect = s;
    }
    ASSERT_NE(music, nullptr);
    ASSERT_NE(effect, nullptr);
    user().masterVolume = 0.5f;
    user().musicVolume = 0.4f;
    user().effectsVolume = 0.2f;
    Run("frames 1");
    EXPECT_FLOAT_EQ(music->groupGain, 0.2f);
    EXPECT_FLOAT_EQ(effect->groupGain, 0.1f);
    ASSERT_NE(music->state(), nullptr);
    EXPECT_FLOAT_EQ(music->state()->EffectiveVolume(), music->volume * 0.2f);
    EXPECT_FLOAT_EQ(effect->state()->EffectiveVolume(), effect->volume * 0.1f);
    // The music switch still rules: off is off at any volume.
    Run("pref set MusicOn \"False\"");
    // The volumes are still above zero here, so the silence can only come from the switch.
    Run("frames 1");
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(SettingsEffects, TouchLookSpeedLeftHandedLayoutAndButtonSize) {
    Run("load Tropical");
    Run("frames 2");
    auto* controls = engine->objects().FindFirst<touch::TouchControls>();
    ASSERT_NE(controls, nullptr);
    // Finds a button's placement by the button's name. An unknown name gives null, which the
    // ASSERT below catches; the cast is there so that both returns have the same type.
    auto placementOf = [&](const char* name) {
        for (const touch::TouchButton& b : controls->buttons)
            if (b.name == name) return b.object.get()->GetComponent<eng::RectPlacement>();
        return static_cast<eng::RectPlacement*>(nullptr);
    };
    eng::RectPlacement* fire = placementOf("Fire");
    eng::RectPlacement* stick = controls->moveStick.get()->GetComponent<eng::RectPlacement>();
    ASSERT_TRUE(fire && stick);
    // Copies, because the layout rewrites the placements in place and the later checks need the
    // values from before.
    const eng::Vec2 fireOffset = fire->offset, fireSize = fire->size, stickAnchor = stick->anchorMin;

    user().leftHanded = true;
    user().buttonSize = 1.5f;
    Run("frames 1");
    // Mirroring negates the offset and turns an anchor x into 1 - x. The button size scales the
    // size only: the offset is expected at its old length although the button is 1.5 times as
    // large.
    EXPECT_FLOAT_EQ(fire->offset.x, -fireOffset.x);
    EXPECT_FLOAT_EQ(fire->anchorMin.x, 0);  // the fire button moves to the left edge
    EXPECT_FLOAT_EQ(fire->size.x, fireSize.x * 1.5f);
    EXPECT_FLOAT_EQ(stick->anchorMin.x, 1 - stickAnchor.x);  // the stick to the right

    user().leftHanded = false;
    user().buttonSize = 1;
    Run("frames 1");
    // Exact equality after switching back means the layout has to start from the original values
    // each time. Scaling or mirroring the current ones would let errors build up with each change.
    EXPECT_EQ(fire->offset, fireOffset);
    EXPECT_EQ(fire->size, fireSize);

    // Look speed and invert-Y on a drag of the look area (its right half).
    const struct {
        float look;
        bool invert;
    } rows[] = {{1, false}, {2, false}, {1, true}};
    for (const auto& row : rows) {
        user().lookTouch = row.look;
        user().invertY = row.invert;
        Run("frames 1");
        ASSERT_TRUE(controls->OnTouch(1, touch::TouchPhase::Began, 900, 300));
        controls->OnTouch(1, touch::TouchPhase::Moved, 910, 290);
        // The finger goes 10 right and 10 up (300 to 290, as screen y grows downwards), and up
        // counts as positive look. Look speed 2 doubles both parts, and inverting flips only y.
        const float k = controls->lookSensitivity * row.look;
        EXPECT_FLOAT_EQ(controls->lookDelta.x, 10 * k) << row.look;
        EXPECT_FLOAT_EQ(controls->lookDelta.y, (row.invert ? -10 : 10) * k) << row.look;
        // Lifts finger 1, so that the next row can begin a new touch with the same id.
        controls->OnTouch(1, touch::TouchPhase::Ended, 910, 290);
    }
}

TEST_F(SettingsEffects, CaptionsNameSoundsOutOfSightAndOnlyWhenTurnedOn) {
    Run("load Tropical");
    Run("frames 2");
    auto* captions = engine->objects().FindFirst<frontend::SoundCaptions>();
    ASSERT_NE(captions, nullptr);
    const eng::Transform& cam = engine->objects().FindWithTag("MainCamera")->transform();
    const eng::Vec3 forward = cam.forward();
    const eng::Vec3 right = cam.rotation() * eng::Vec3::Right();

    // Plays one clip from a temporary source at the given place. The frame before PlayOneShot lets
    // the new source start, the one after it lets the captions notice the sound. The source is
    // destroyed before the caller reads any text, so a caption has to outlive its source.
    auto roarAt = [&](eng::Vec3 where, const char* clip) {
        eng::GameObject& o = engine->objects().Create("Roarer");
        o.transform().SetPosition(where);
        auto& a = o.AddComponent<eng::AudioSource>();
        a.spatialBlend = 1;
        // Set before the first frame, so that the one-shot is the only sound this source makes.
        a.playOnAwake = false;
        Run("frames 1");
        a.PlayOneShot({clip});
        Run("frames 1");
        engine->objects().Destroy(o);
        Run("frames 1");
    };
    // Eye, forward and right are taken once. The rows below count on the camera keeping its pose
    // while frames run.
    const eng::Vec3 eye = cam.position();
    roarAt(eye - forward * 20, "roar");
    EXPECT_EQ(captions->LineText(0), "") << "captions are off by default";

    user().subtitles = true;
    const struct {
        eng::Vec3 where;
        const char* clip;
        std::string text;
    } rows[] = {
        {eye - forward * 20, "roar", "Roar (behind)"},
        {eye + right * 20, "gunshot", "Gunfire (right)"},
        {eye - right * 20, "growl", "Growl (left)"},
        {eye + forward * 20, "roar", ""},  // in view: no caption
        {eye + right * 1, "gunshot", ""},  // the player's own sound
        {eye - forward * 20, "beep", ""},  // not a cue
    };
    for (const auto& row : rows) {
        Run("seconds 3.5");  // earlier captions time out
        roarAt(row.where, row.clip);
        std::string shown;
        // A caption may land on any line, so all of them are searched. An expected empty text
        // passes only if every line is empty, which is why the wait above matters: the growl's
        // caption would otherwise still be found in the next row.
        for (int i = 0; i < frontend::SoundCaptions::maxLines; ++i)
            if (!captions->LineText(i).empty()) shown = captions->LineText(i);
        EXPECT_EQ(shown, row.text) << row.clip;
    }
}

}  // namespace
