// The showcase camera: its panel (opening margins, layout, buttons and their
// cycles), the frame counter, the zoom steps and the zoom-out bound, the
// three camera modes, reading and writing the shown creature's controller,
// and "Change Dino".
#include <cmath>
#include <string>
#include <vector>

#include "cameras/camera_cs.h"
#include "platform/packages/creaturepack/creature_controller.h"
#include "platform/services/ui/platform_service.h"
#include "platform/services/ui/ui_service.h"
#include "view_fixture.h"

namespace viewtest {
namespace {

using creaturepack::CreatureController;

// Three creatures at scale 0.25 facing +Z: two "Comp" creatures with
// controllers and, between them, one whose first child has another name.
constexpr const char* kShowcase = R"([
  {"name": "MainCamera", "tag": "MainCamera", "components": [
     {"kind": "Camera"}, {"kind": "camera_cs", "fields": {"target": ["Raptor", "Statue", "TRex"]}}]},
  {"name": "Raptor", "position": [0, 0, 0], "scale": [0.25, 0.25, 0.25], "components": [
     {"kind": "CreatureController", "fields": {"displayName": "Velociraptor", "infoText": "Theropod",
        "modelScale": 0.25, "bodySkin": "Banded", "eyeTexture": "Ice", "levelOfDetail": "Medium",
        "eyeParts": ["eye_l", "eye_r"], "lodKinds": ["raptor", "raptor_lod1", "raptor_lod2"]}}],
   "children": [{"name": "Comp", "components": [{"kind": "Model", "fields": {"kind": "raptor"}}]}]},
  {"name": "Statue", "position": [10, 0, 0], "children": [{"name": "Plinth"}, {"name": "Comp"}]},
  {"name": "TRex", "position": [20, 0, 0], "scale": [0.4, 0.4, 0.4], "components": [
     {"kind": "CreatureController", "fields": {"infoText": "Big", "modelScale": 0.4}}],
   "children": [{"name": "Comp", "components": [{"kind": "Model", "fields": {"kind": "trex"}}]}]}
])";

class ShowcaseTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        PointAt(640, 360);  // away from the left edge: the panel starts closed
        Build(kShowcase);
    }
    cameras::camera_cs& cam() const { return component<cameras::camera_cs>("MainCamera"); }
    eng::Transform& camT() const { return object("MainCamera").transform(); }
    CreatureController& raptor() const { return component<CreatureController>("Raptor"); }
    void PointAt(float x, float y) { Run("input pointer " + std::to_string(x) + " " + std::to_string(y)); }
    // Opens the panel and lets the shown creature load.
    void OpenPanel() {
        PointAt(2, 300);
        Frames(1);
        PointAt(150, 700);  // inside the panel, clear of its controls
        Frames(1);
    }
    void Click(float x, float y) {
        PointAt(x, y);
        Run("input button 0 down");
        Frames(1);
        Run("input button 0 up");
        Frames(1);
    }
    const eng::UiService& ui() const { return *engine->service<eng::UiService>(); }
    // The immediate-mode items of the last pass with this text.
    std::vector<eng::UiDrawItem> Texts(const std::string& text) const {
        std::vector<eng::UiDrawItem> out;
        for (const eng::UiDrawItem& item : ui().drawList())
            if (item.kind == eng::UiDrawKind::Text && item.objectSerial == 0 && item.text == text) out.push_back(item);
        return out;
    }
    bool Shows(const std::string& text) const { return !Texts(text).empty(); }
};

TEST_F(ShowcaseTest, PanelOpensAtTheLeftEdgeAndClosesOnlyRightOf240Pixels) {
    struct Step {
        float x;
        bool open;
    };
    const Step steps[] = {{300, false}, {5, false},      {4.9f, true}, {5, true}, {120, true},
                          {240, true},  {240.5f, false}, {100, false}, {0, true}, {241, false}};
    for (const Step& s : steps) {
        PointAt(s.x, 400);
        Frames(1);
        EXPECT_EQ(cam().gui, s.open) << "pointer at x " << s.x;
        EXPECT_EQ(Shows("KEYS:"), s.open) << "pointer at x " << s.x;
    }
}

TEST_F(ShowcaseTest, PanelIsLaidOutAsDesigned) {
    OpenPanel();
    const float w = 1280, h = 720;
    struct Item {
        const char* text;
        eng::ScreenRect rect;
    };
    const Item items[] = {
        {"Velociraptor", {0, 0, 240, h}},
        {"KEYS:", {5, 20, w, h}},
        {"Middle Mouse = Camera/Zoom", {5, 40, w, h}},
        {"Right Mouse = Spine move", {5, 60, w, h}},
        {"Left Mouse = Attack/Rise", {5, 80, w, h}},
        {"W,A,S,D = Moves", {5, 100, w, h}},
        {"LeftShift = Run/Landing/Fly Down", {5, 120, w, h}},
        {"Space = Steps/Jump/Takeoff/Fly Up", {5, 140, w, h}},
        {"E = Growl", {5, 160, w, h}},
        {"Num 1-9 = Idles/Eat/Drink/Sit/Sleep/Die", {5, 180, w, h}},
        {"SCREEN:", {5, 220, w, h}},
        {"Fps 0", {5, 250, 55, 20}},
        {"Fullscreen", {60, 250, 120, 20}},
        {"Cam Free", {60, 270, 120, 20}},
        {"Wireframe : OFF", {60, 290, 120, 20}},
        {"Reset World", {60, 310, 120, 20}},
        {"MODEL:", {5, 360, w, h}},
        {"Theropod", {5, 390, w, h}},
        {"LOD_1", {100, 390, 120, 20}},
        {"Dino AI", {5, 430, w, h}},
        {"False", {100, 430, 120, 20}},
        {"Body skin", {5, 450, w, h}},
        {"Skin 1", {100, 450, 120, 20}},
        {"Eyes skin", {5, 470, w, h}},
        {"Type 3", {100, 470, 120, 20}},
        {"Model Scale", {5, 490, w, h}},
        {"Change Dino", {5, 510, w, h}},
        {"Comp", {100, 510, 120, 20}},
    };
    for (const Item& item : items) {
        const auto found = Texts(item.text);
        ASSERT_EQ(found.size(), 1u) << item.text;
        EXPECT_EQ(found[0].rect, item.rect) << item.text;
    }
    const auto rules = Texts("---------------------------------------------------------");
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].rect.y, 30);
    EXPECT_EQ(rules[1].rect.y, 230);
    EXPECT_EQ(rules[2].rect.y, 370);
    // Everything after the box is yellow; the title is not.
    EXPECT_EQ(Texts("Velociraptor")[0].color, eng::Color::White());
    EXPECT_EQ(Texts("KEYS:")[0].color.b, Texts("Reset World")[0].color.b);
    EXPECT_LT(Texts("KEYS:")[0].color.b, 0.1f);
    bool slider = false;
    for (const eng::UiDrawItem& item : ui().drawList())
        if (item.kind == eng::UiDrawKind::Slider && item.rect == eng::ScreenRect{100, 490, 120, 20}) slider = true;
    EXPECT_TRUE(slider);
}

TEST_F(ShowcaseTest, TheCreatureIsReadOnceThenWrittenWhileThePanelIsOpen) {
    Frames(1);  // closed panel: still read, since loading does not wait for it
    EXPECT_TRUE(cam().load);
    EXPECT_EQ(cam().name, "Velociraptor");
    EXPECT_EQ(cam().distance, 5);
    EXPECT_EQ(cam().yadd, 2);
    EXPECT_EQ(cam().body, 1);
    EXPECT_EQ(cam().eyes, 3);
    EXPECT_EQ(cam().lod, 1);
    EXPECT_FLOAT_EQ(cam().scale, 0.25f);

    // Closed: the camera's values stay its own.
    cam().AI = true;
    Frames(1);
    EXPECT_FALSE(raptor().ai);
    // Open: written back at every pass, and the information text read.
    OpenPanel();
    EXPECT_TRUE(raptor().ai);
    raptor().infoText = "Changed";
    Frames(1);
    EXPECT_EQ(cam().infos, "Changed");
    EXPECT_TRUE(Shows("Changed"));
}

TEST_F(ShowcaseTest, TitleIsTheCreaturesNameAndCompsognathusWithoutOne) {
    OpenPanel();
    EXPECT_TRUE(Shows("Velociraptor"));
    Click(150, 515);  // Change Dino: the statue has no "Comp" first child
    Click(150, 515);  // the T-rex gives no display name
    EXPECT_EQ(cam().dino, 2);
    EXPECT_EQ(cam().name, "Compsognathus");
    EXPECT_TRUE(Shows("Compsognathus"));
}

TEST_F(ShowcaseTest, ChangeDinoWrapsAndSkipsReadingACreatureWithoutComp) {
    OpenPanel();
    cam().body = 2;  // written to the raptor at the next pass
    Frames(1);
    Click(150, 515);
    EXPECT_EQ(cam().dino, 1);
    EXPECT_FALSE(cam().load);  // the statue is never read
    Frames(3);
    EXPECT_FALSE(cam().load);
    EXPECT_EQ(cam().name, "Velociraptor");  // the last loaded creature's values stay
    EXPECT_EQ(cam().body, 2);
    EXPECT_TRUE(Shows("Plinth"));  // the button names the shown creature's first child

    Click(150, 515);
    EXPECT_EQ(cam().dino, 2);
    EXPECT_TRUE(cam().load);
    EXPECT_EQ(cam().body, 0);
    Click(150, 515);  // past the last entry: back to the first
    EXPECT_EQ(cam().dino, 0);
    EXPECT_EQ(cam().body, 2);  // the raptor kept what was written to it
    EXPECT_EQ(raptor().bodySkin, creaturepack::BodySkin::Albino);
}

TEST_F(ShowcaseTest, ChangeDinoOnAOneEntryListReloadsTheSameCreature) {
    Run("set MainCamera:camera_cs.target [\"Raptor\"]");
    OpenPanel();
    cam().name = "stale";
    Click(150, 515);
    EXPECT_EQ(cam().dino, 0);
    EXPECT_TRUE(cam().load);
    EXPECT_EQ(cam().name, "Velociraptor");
}

TEST_F(ShowcaseTest, ButtonsCycleTheModeTheLevelOfDetailTheSkinsAndTheAiSwitch) {
    OpenPanel();
    const char* modes[] = {"Cam Chase", "Cam Lock", "Cam Free"};
    for (int i = 0; i < 3; ++i) {
        Click(100, 275);
        EXPECT_EQ(cam().cammode, (i + 1) % 3);
        EXPECT_TRUE(Shows(modes[i]));
        int modeButtons = 0;
        for (const char* m : modes) modeButtons += static_cast<int>(Texts(m).size());
        EXPECT_EQ(modeButtons, 1);
    }
    const int lods[] = {2, -1, 0, 1, 2};
    for (int want : lods) {
        Click(150, 395);
        EXPECT_EQ(cam().lod, want);
    }
    EXPECT_TRUE(Shows("LOD_2"));
    Click(150, 395);
    EXPECT_TRUE(Shows("LOD_Auto"));
    EXPECT_EQ(raptor().levelOfDetail, creaturepack::LevelOfDetail::Auto);

    const int skins[] = {2, 0, 1};
    for (int want : skins) {
        Click(150, 455);
        EXPECT_EQ(cam().body, want);
    }
    EXPECT_TRUE(Shows("Skin 1"));
    for (int i = 0; i < 16; ++i) Click(150, 475);
    EXPECT_EQ(cam().eyes, 3);  // 16 clicks: round once
    for (int i = 0; i < 12; ++i) Click(150, 475);
    EXPECT_EQ(cam().eyes, 15);
    Click(150, 475);
    EXPECT_EQ(cam().eyes, 0);
    EXPECT_TRUE(Shows("Type 0"));

    Click(150, 435);
    EXPECT_TRUE(cam().AI);
    EXPECT_TRUE(Shows("True"));
    Frames(1);
    EXPECT_TRUE(raptor().ai);

    Click(100, 295);
    EXPECT_TRUE(cam().wireframe);
    EXPECT_TRUE(Shows("Wireframe : ON"));
    EXPECT_FALSE(Shows("Wireframe : OFF"));
    EXPECT_TRUE(engine->service<eng::PlatformService>()->wireframe());
    Click(100, 295);
    EXPECT_FALSE(engine->service<eng::PlatformService>()->wireframe());

    Click(100, 255);
    EXPECT_TRUE(engine->service<eng::PlatformService>()->fullScreen());
}

TEST_F(ShowcaseTest, ScaleSliderResizesTheCreatureAndTheCameraDistanceFollows) {
    OpenPanel();
    Click(220 - 0.01f, 495);  // the right end: 0.5
    EXPECT_NEAR(cam().scale, 0.5f, 1e-3f);
    Frames(1);
    EXPECT_NEAR(object("Raptor").transform().localScale().x, 0.5f, 1e-3f);
    Frames(1);
    // Base distance 5 and height 2, both times the scale.
    ExpectNear(camT().position(), {0, 1, -2.5f}, 1e-2f, "camera at the scaled distance");
}

TEST_F(ShowcaseTest, FrameCounterReportsTheFramesOfTheFirstIntervalOverOneSecond) {
    MakeEngine(0.25);  // exact in binary: the fourth frame reaches 1.0, which is not over 1
    PointAt(640, 360);
    Build(kShowcase);
    std::vector<float> shown;
    for (int i = 0; i < 12; ++i) {
        Frames(1);
        shown.push_back(cam().fps);
    }
    // The engine's first frame may have no frame time; count from the first
    // change.
    size_t first = 0;
    while (first < shown.size() && shown[first] == 0) ++first;
    ASSERT_LT(first, shown.size());
    EXPECT_EQ(shown[first], 5);
    for (size_t i = first; i < shown.size(); ++i) EXPECT_EQ(shown[i], 5) << i;
    EXPECT_EQ(cam().frame, static_cast<float>((shown.size() - 1 - first) % 5));
}

TEST_F(ShowcaseTest, ZoomStepsInByTwoUpToOneStepPastTheDistance) {
    // Nothing loaded yet: the distance is 0, so scrolling in does nothing.
    Run("set MainCamera:camera_cs.target []");
    Run("input scroll 1");
    Frames(3);
    EXPECT_EQ(cam().zoom, 0);

    Run("set MainCamera:camera_cs.target [\"Raptor\"]");
    Run("input scroll 0");
    Frames(1);
    ASSERT_TRUE(cam().load);
    std::vector<float> zooms{cam().zoom};
    Run("input scroll 1");
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        zooms.push_back(cam().zoom);
    }
    EXPECT_EQ(zooms, (std::vector<float>{0, 2, 4, 6, 6, 6}));
    // At 6 the camera stands one unit (times the scale 0.25) past the origin.
    ExpectNear(camT().position(), {0, 0.5f, 0.25f}, 1e-3f, "zoomed past the creature");
}

TEST_F(ShowcaseTest, ZoomOutStopsWhereTheCreatureStillFillsPartOfTheView) {
    Frames(1);
    Run("input scroll -1");
    Frames(40);
    EXPECT_EQ(cam().zoom, -cameras::camera_cs::kZoomOutLimit * cam().distance);
    // 25 units times the scale behind, looking at the creature's feet level.
    const eng::Vec3 toCreature = object("Raptor").transform().position() - camT().position();
    EXPECT_NEAR(eng::Length(toCreature), std::sqrt(0.5f * 0.5f + 6.25f * 6.25f), 1e-2f);
    EXPECT_GT(eng::Dot(camT().forward(), toCreature), 0);
    Run("input scroll 1");
    Frames(1);
    EXPECT_EQ(cam().zoom, -cameras::camera_cs::kZoomOutLimit * cam().distance + 2);
}

TEST_F(ShowcaseTest, FreeOrbitTurnsOnlyWhileTheMiddleButtonIsHeld) {
    Frames(1);
    Run("input axis Mouse X 1");
    Run("input axis Mouse Y 1");
    Frames(2);
    EXPECT_EQ(cam().x, 0);
    EXPECT_EQ(cam().y, 0);
    Run("input button 2 down");
    Frames(2);
    EXPECT_FLOAT_EQ(cam().x, 10);
    EXPECT_FLOAT_EQ(cam().y, -10);
    Run("input button 2 up");
    Frames(1);
    // The camera stands at r applied to (0, yadd, -distance) times the scale.
    const eng::Quat r = eng::Quat::Euler(-10, 10, 0);
    ExpectNear(camT().position(), r * eng::Vec3{0, 0.5f, -1.25f}, 1e-3f, "orbit position");
}

TEST_F(ShowcaseTest, ChaseClosesFivePercentOfTheYawPerFrameWhateverTheFrameRate) {
    for (double dt : {1.0 / 60.0, 1.0 / 20.0}) {
        SCOPED_TRACE(dt);
        MakeEngine(dt);
        PointAt(640, 360);
        Build(kShowcase);
        Run("set Raptor.rotation [0, 90, 0]");
        Run("set MainCamera:camera_cs.cammode 1");
        Frames(1);
        float expected = eng::LerpAngle(0, 90, 0.05f);
        EXPECT_NEAR(cam().x, expected, 1e-3f);
        for (int i = 0; i < 9; ++i) {
            Frames(1);
            expected = eng::LerpAngle(expected, 90, 0.05f);
        }
        EXPECT_NEAR(cam().x, expected, 1e-3f);
        EXPECT_NEAR(expected, 90 - 90 * std::pow(0.95f, 10), 1e-2f);
    }
}

TEST_F(ShowcaseTest, ChaseWithTheMiddleButtonTurnsTwiceAsFastSideways) {
    Run("set MainCamera:camera_cs.cammode 1");
    Frames(1);
    Run("input button 2 down");
    Run("input axis Mouse X 1");
    Run("input axis Mouse Y 1");
    Frames(1);
    EXPECT_FLOAT_EQ(cam().x, 10);
    EXPECT_FLOAT_EQ(cam().y, -5);
}

TEST_F(ShowcaseTest, LockedModeKeepsThePositionAndOnlyTurns) {
    Run("set MainCamera:camera_cs.cammode 2");
    Run("set MainCamera.position [3, 2, -4]");
    Run("set MainCamera.rotation [0, 0, 0]");
    Frames(3);
    ExpectNear(camT().position(), {3, 2, -4}, 1e-4f, "locked position");
    const eng::Vec3 want = eng::Normalize(object("Raptor").transform().position() - eng::Vec3{3, 2, -4});
    ExpectNear(camT().forward(), want, 1e-3f, "looks at the creature");
}

TEST_F(ShowcaseTest, LeavingTheShowcaseSwitchesTheWireframeOff) {
    Run("set MainCamera:camera_cs.wireframe true");
    Frames(1);
    auto* platform = engine->service<eng::PlatformService>();
    EXPECT_TRUE(platform->wireframe());
    object("MainCamera").SetActive(false);
    EXPECT_FALSE(platform->wireframe());
}

}  // namespace
}  // namespace viewtest
