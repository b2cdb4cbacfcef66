// The creature pack's controller: skins and eye colours reach the model,
// the levels of detail swap the model by choice or by camera distance, the
// scale, and the AI switch's wander.
#include <cmath>
#include <set>
#include <tuple>

#include "cameras/view_fixture.h"
#include "platform/packages/creaturepack/creature_controller.h"
#include "platform/engine/camera.h"
#include "platform/engine/model.h"

namespace viewtest {
namespace {

using creaturepack::BodySkin;
using creaturepack::CreatureController;
using creaturepack::EyeTexture;
using creaturepack::LevelOfDetail;

// The scene every test here starts from. The controller sits on the parent and works on the Model
// of the child, so the tests set a controller field, run a frame and read the model. The model's
// tint has a green of 0.5 to show whether skins multiply it, the scale of 0.25 shortens the
// automatic distance limits, and four pattern parts allow for two banded and two plain ones.
constexpr const char* kCreature = R"([
  {"name": "MainCamera", "tag": "MainCamera", "position": [0, 0, -1], "components": [{"kind": "Camera"}]},
  {"name": "Raptor", "position": [0, 0, 0], "components": [
     {"kind": "CreatureController", "fields": {"modelScale": 0.25, "levelOfDetail": "High",
        "patternParts": ["tail1", "tail2", "tail3", "neck"], "eyeParts": ["eye_l", "eye_r"],
        "lodKinds": ["raptor", "raptor_lod1", "raptor_lod2"]}}],
   "children": [{"name": "Comp", "components": [{"kind": "Model", "fields": {"kind": "raptor", "tint": [1, 0.5, 1, 1]}}]}]}
])";

class CreatureControllerTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        Build(kCreature);
        // Gives the controller a frame to apply the scene's fields before a test looks at the
        // model.
        Frames(1);
    }
    CreatureController& pack() const { return component<CreatureController>("Raptor"); }
    eng::Model& model() const { return component<eng::Model>("Raptor/Comp"); }
    // Null when the part has no tint. The pointer leads into the model's own list, so look it up
    // again after each frame and do not keep it.
    const eng::ModelPartTint* TintOf(const char* part) const {
        for (const eng::ModelPartTint& t : model().partTints)
            if (t.part == part) return &t;
        return nullptr;
    }
};

TEST_F(CreatureControllerTest, SkinsRecolourTheBodyAndBandEveryOtherPatternBone) {
    std::set<std::tuple<float, float, float>> bodies;
    for (BodySkin skin : {BodySkin::Natural, BodySkin::Banded, BodySkin::Albino}) {
        pack().bodySkin = skin;
        Frames(1);
        // The green checked next is 0.5 times the skin's for every skin in turn. If a skin were
        // applied to the last frame's tint instead of the designer's, the factors would pile up
        // and the second skin would already fail.
        const eng::Color want = CreatureController::SkinTint(skin);
        // On top of the designer's own tint.
        EXPECT_FLOAT_EQ(model().tint.g, 0.5f * want.g);
        EXPECT_FLOAT_EQ(model().tint.r, want.r);
        bodies.insert({model().tint.r, model().tint.g, model().tint.b});
        ASSERT_NE(TintOf("tail1"), nullptr);
        // Parts are counted from 0: tail1 is even and stays white, while tail2 and neck, at 1 and
        // 3, share the band colour.
        EXPECT_EQ(TintOf("tail1")->tint, eng::Color::White());
        EXPECT_EQ(TintOf("tail2")->tint, TintOf("neck")->tint);
        EXPECT_FALSE(TintOf("tail2")->replace);
        if (skin != BodySkin::Natural) {
            EXPECT_NE(TintOf("tail2")->tint, eng::Color::White()) << "banded";
        }
    }
    EXPECT_EQ(bodies.size(), 3u);
    // An out-of-range skin from a hand-edited file shows the last one.
    pack().bodySkin = static_cast<BodySkin>(9);
    // The value 9 is past Albino, so it has to be limited before it picks a colour.
    Frames(1);
    EXPECT_FLOAT_EQ(model().tint.r, CreatureController::SkinTint(BodySkin::Albino).r);
}

TEST_F(CreatureControllerTest, SixteenDistinctEyeColoursPaintBothEyes) {
    std::set<std::tuple<int, int, int>> seen;
    for (int e = 0; e < CreatureController::kEyeCount; ++e) {
        pack().eyeTexture = static_cast<EyeTexture>(e);
        Frames(1);
        for (const char* eye : {"eye_l", "eye_r"}) {
            ASSERT_NE(TintOf(eye), nullptr) << eye;
            // Eyes set replace, unlike the skin's bands, which leave it off.
            EXPECT_TRUE(TintOf(eye)->replace);
            EXPECT_EQ(TintOf(eye)->tint, CreatureController::EyeColor(static_cast<EyeTexture>(e)));
        }
        const eng::Color c = TintOf("eye_l")->tint;
        // Distinct to the eye: no two share a colour at 10 % steps.
        seen.insert(
            {static_cast<int>(c.r * 10 + 0.5f), static_cast<int>(c.g * 10 + 0.5f), static_cast<int>(c.b * 10 + 0.5f)});
    }
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(model().partTints.size(), 6u) << "four pattern bones and two eyes, not one more per frame";
}

TEST_F(CreatureControllerTest, LevelOfDetailPicksTheModelByChoiceOrByScaledCameraDistance) {
    struct Case {
        LevelOfDetail choice;
        float cameraDistance;  // along -Z from the creature
        const char* kind;
    };
    // At scale 0.25 the automatic limits 12 and 20 sit at 3 and 5 units.
    const Case cases[] = {
        {LevelOfDetail::High, 100, "raptor"},    {LevelOfDetail::Medium, 1, "raptor_lod1"},
        {LevelOfDetail::Low, 1, "raptor_lod2"},  {LevelOfDetail::Auto, 1, "raptor"},
        {LevelOfDetail::Auto, 4, "raptor_lod1"}, {LevelOfDetail::Auto, 6, "raptor_lod2"},
        {LevelOfDetail::Auto, 2.9f, "raptor"},
    };
    for (const Case& c : cases) {
        pack().levelOfDetail = c.choice;
        // The creature stands at the origin, so a camera at -z is exactly cameraDistance away.
        Run("set MainCamera.position " + Json::array({0.0f, 0.0f, -c.cameraDistance}).dump());
        Frames(1);
        EXPECT_EQ(model().kind, c.kind) << static_cast<int>(c.choice) << " at " << c.cameraDistance;
    }
    // Without level models the Model's own kind stays.
    pack().lodKinds.clear();
    pack().levelOfDetail = LevelOfDetail::Low;
    Frames(1);
    EXPECT_EQ(model().kind, "raptor");
}

TEST_F(CreatureControllerTest, ScaleIsTheUniformLocalScaleAndNeverZero) {
    // Values above the floor of 0.01 pass unchanged, such as 0.05; zero and negative ones are
    // raised to it.
    for (auto [asked, shown] : {std::pair{0.4f, 0.4f}, {0.05f, 0.05f}, {0.0f, 0.01f}, {-2.0f, 0.01f}}) {
        pack().modelScale = asked;
        Frames(1);
        ExpectNear(object("Raptor").transform().localScale(), {shown, shown, shown}, 1e-6f, "scale");
    }
}

TEST_F(CreatureControllerTest, TheAiSwitchMakesItWanderRoundHomeAndStopsWhenOff) {
    Frames(60);
    ExpectNear(object("Raptor").transform().position(), {0, 0, 0}, 1e-6f, "stands still with the switch off");
    pack().ai = true;
    // Home is where the creature stood, the origin, so the length of its position below is its
    // distance from home.
    pack().wanderRadius = 2;
    float farthest = 0;
    bool walked = false;
    for (int i = 0; i < 60 * 20; ++i) {
        Frames(1);
        const eng::Vec3 p = object("Raptor").transform().position();
        farthest = std::max(farthest, eng::Length(p));
        // Walking on a single frame is enough; the creature need not walk throughout the 20 s.
        walked = walked || pack().walking;
        EXPECT_EQ(p.y, 0) << "stays on the ground";
    }
    EXPECT_TRUE(walked);
    // The lower bound shows real movement, and the upper one is the wander radius with a little
    // room for rounding.
    EXPECT_GT(farthest, 0.3f);
    EXPECT_LE(farthest, 2.0f + 1e-3f);
    pack().ai = false;
    // The switch gets a frame to take effect before the resting place is noted.
    Frames(1);
    const eng::Vec3 stopped = object("Raptor").transform().position();
    Frames(30);
    ExpectNear(object("Raptor").transform().position(), stopped, 1e-6f, "stops when switched off");
    EXPECT_FALSE(pack().walking);
}

}  // namespace
}  // namespace viewtest
