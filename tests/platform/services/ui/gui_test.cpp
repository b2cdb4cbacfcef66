// The immediate-mode panel: buttons, sliders, colour and the once-per-frame pass.
#include "ui_fixture.h"

namespace uitest {
namespace {

using eng::Json;
using eng::ScreenRect;

// A small side panel: a box, a label, two buttons where the second overlaps
// the first, and a slider.
class SidePanel : public eng::Component {
public:
    int passes = 0;
    int firstClicks = 0, secondClicks = 0;
    float scale = 0.1f;
    int width = 0;

    static void Describe(eng::TypeBuilder<SidePanel>& t) { t.state("scale", &SidePanel::scale); }

    void OnGUI() override {
        eng::Gui& gui = engine().service<eng::UiService>()->gui();
        ++passes;
        width = gui.ScreenWidth();
        gui.Box({0, 0, 240, static_cast<float>(gui.ScreenHeight())}, "Panel");
        gui.SetColor(eng::Color::Yellow());
        gui.Label({5, 20, 240, 20}, "KEYS:");
        if (gui.Button({60, 250, 120, 20}, "First")) ++firstClicks;
        if (gui.Button({100, 250, 120, 20}, "Second")) ++secondClicks;
        scale = gui.HorizontalSlider({100, 490, 120, 20}, scale, 0.05f, 0.5f);
    }
};

// Draws only a label, to check the colour starts white for each component.
class Caption : public eng::Component {
public:
    void OnGUI() override { engine().service<eng::UiService>()->gui().Label({300, 0, 100, 20}, "caption"); }
};

class GuiTest : public UiTest {
protected:
    SidePanel* panel = nullptr;
    void SetUp() override {
        UiTest::SetUp();
        eng::RegisterKind<SidePanel>("SidePanel");
        eng::RegisterKind<Caption>("Caption");
        Build(R"([{"name": "Viewer", "components": [{"kind": "SidePanel"}, {"kind": "Caption"}]},
                  {"name": "Game", "components": [{"kind": "ClickTarget"}]}])");
        panel = Obj("Viewer").GetComponent<SidePanel>();
    }
    void Press(eng::Vec2 p) {
        engine->input().SetPointer(p);
        engine->input().SetButton(eng::InputSource::Console, 0, true);
    }
    void Release() { engine->input().SetButton(eng::InputSource::Console, 0, false); }
    void MoveTo(eng::Vec2 p) { engine->input().SetPointer(p); }
};

TEST_F(GuiTest, ButtonIsTrueOnlyInThePassOfAClickInsideIt) {
    Frame();
    EXPECT_EQ(panel->passes, 1);
    EXPECT_EQ(panel->firstClicks, 0);

    Press({70, 255});
    Frame();
    EXPECT_EQ(panel->firstClicks, 1);
    Frame();  // still held: no new click
    Release();
    Frame();
    EXPECT_EQ(panel->firstClicks, 1);
    EXPECT_EQ(panel->passes, 4);

    PointerClick({70, 275});  // below both buttons
    EXPECT_EQ(panel->firstClicks + panel->secondClicks, 1);
}

TEST_F(GuiTest, OneClickFiresOnlyTheFirstControlUnderIt) {
    PointerClick({150, 255});  // inside both buttons
    EXPECT_EQ(panel->firstClicks, 1);
    EXPECT_EQ(panel->secondClicks, 0);
    PointerClick({200, 255});  // only the second
    EXPECT_EQ(panel->secondClicks, 1);
}

TEST_F(GuiTest, ClickUsedByThePanelDoesNotReachAWidgetBelow) {
    Build(Json::parse(R"([{"name": "Canvas", "components": [{"kind": "Canvas"}], "children": [
        {"name": "Under", "components": [
          {"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [0,0], "pivot": [0,0], "offset": [0,240], "size": [400,40]}},
          {"kind": "Button", "fields": {"onClick": [{"target": "Game", "kind": "ClickTarget", "op": "Count"}]}}]}]}])"));
    PointerClick({70, 255});
    EXPECT_EQ(panel->firstClicks, 1);
    EXPECT_EQ(Target().count, 0);
    PointerClick({300, 255});  // beside the panel's buttons
    EXPECT_EQ(Target().count, 1);
}

TEST_F(GuiTest, SliderFollowsThePointerWhileHeld) {
    // Track from x 100 to 220 for 0.05..0.5.
    Press({130, 500});  // a quarter along
    Frame();
    EXPECT_NEAR(panel->scale, 0.05f + 0.45f * 0.25f, 1e-5f);
    MoveTo({190, 700});  // off the track vertically: still dragging
    Frame();
    EXPECT_NEAR(panel->scale, 0.05f + 0.45f * 0.75f, 1e-5f);
    MoveTo({900, 500});
    Frame();
    EXPECT_FLOAT_EQ(panel->scale, 0.5f);
    Release();
    Frame();
    MoveTo({100, 500});
    Frame();
    EXPECT_FLOAT_EQ(panel->scale, 0.5f);

    // Holding the button after pressing elsewhere does not grab the slider.
    Press({600, 600});
    Frame();
    MoveTo({130, 500});
    Frame();
    EXPECT_FLOAT_EQ(panel->scale, 0.5f);
    Release();
}

TEST_F(GuiTest, PassDrawsWithTheColourAndScreenSizeOfTheMoment) {
    ui->SetScreenSize(1920, 1080);
    Frame();
    EXPECT_EQ(panel->width, 1920);
    const auto& items = ui->drawList();
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0].kind, eng::UiDrawKind::Box);
    EXPECT_EQ(items[0].rect, (ScreenRect{0, 0, 240, 1080}));
    EXPECT_EQ(items[1].text, "Panel");
    EXPECT_EQ(items[1].color, eng::Color::White());
    EXPECT_EQ(items[2].text, "KEYS:");
    EXPECT_EQ(items[2].color, eng::Color::Yellow());
    EXPECT_EQ(items.back().text, "caption");
    EXPECT_EQ(items.back().color, eng::Color::White());  // the next component starts white again

    const size_t full = items.size();

    // A disabled panel is not called.
    panel->SetEnabled(false);
    Frame();
    EXPECT_EQ(panel->passes, 1);
    ASSERT_EQ(ui->drawList().size(), 1u);
    EXPECT_EQ(ui->drawList()[0].text, "caption");
    EXPECT_EQ(ui->drawList()[0].kind, eng::UiDrawKind::Text);

    // Items are written over last pass's in place: nothing of the caption's
    // item is left in the panel's box that takes its place.
    panel->SetEnabled(true);
    Frame();
    ASSERT_EQ(ui->drawList().size(), full);
    EXPECT_EQ(ui->drawList()[0].kind, eng::UiDrawKind::Box);
    EXPECT_TRUE(ui->drawList()[0].text.empty());
    EXPECT_EQ(ui->drawList().back().text, "caption");

    // Outside a pass nothing is drawn and nothing is clicked.
    eng::Gui& gui = ui->gui();
    EXPECT_FALSE(gui.inPass());
    EXPECT_FALSE(gui.Button({0, 0, 2000, 2000}, "x"));
    EXPECT_FLOAT_EQ(gui.HorizontalSlider({0, 0, 10, 10}, 9, 0, 1), 1);
}

}  // namespace
}  // namespace uitest
