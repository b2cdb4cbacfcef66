// Widget values (slider clamping, image fill), the widget list and the draw
// list built from them.
#include <cmath>
#include <limits>

#include "ui_fixture.h"

namespace uitest {
namespace {

using eng::Json;
using eng::ScreenRect;

// The sliders here stand alone, without an engine or an object, so SetValue must work from the
// slider's own fields. With whole numbers, 41.6 becomes 42 and 41.4 becomes 41. A range given
// backwards, 10 to 0, still clamps: 12 gives 10 and -1 gives 0.
TEST(Slider, SetValueClampsToTheRangeAndRoundsWholeNumbers) {
    // NaN compares false with every bound, so a clamp made of plain comparisons would let it
    // through; the row using it expects 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float min, max;
        bool whole;
        float input, expected;
    };
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, -3, 0},      {0, 1, false, 7, 1},
        {0, 100, true, 41.6f, 42},   {0, 100, true, 41.4f, 41}, {0, 100, true, 130, 100},
        {10, 0, false, 12, 10},      {10, 0, false, -1, 0},     {0, 5, false, nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << "," << c.max << "] whole=" << c.whole << " in=" << c.input);
        // A new slider for each row, so no value carries over. The range and the rounding flag are
        // set first because SetValue applies them to its input.
        eng::Slider s;
        s.minValue = c.min;
        s.maxValue = c.max;
        s.wholeNumbers = c.whole;
        s.SetValue(c.input);
        EXPECT_FLOAT_EQ(s.value, c.expected);
    }
}

// SetFillAmount limits the stored amount to 0..1 and turns NaN into 0. FilledPart is then checked
// on its own, without an Image.
TEST(Image, FillIsClampedAndCoversItsShareOfTheRectangle) {
    eng::Image img;
    img.SetFillAmount(1.7f);
    EXPECT_FLOAT_EQ(img.fillAmount, 1);
    img.SetFillAmount(-0.2f);
    EXPECT_FLOAT_EQ(img.fillAmount, 0);
    img.SetFillAmount(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(img.fillAmount, 0);

    // Position 100, 50 and size 200 by 20. A quarter filled horizontally is 50 wide: origin 0
    // keeps x at 100, origin 1 keeps the far edge and starts at 100 + 200 - 50 = 250. Half filled
    // vertically is 10 high, starting at y 50 or 60.
    const ScreenRect r{100, 50, 200, 20};
    struct Case {
        eng::FillMethod method;
        int origin;
        float fill;
        ScreenRect expected;
    };
    using F = eng::FillMethod;
    // The last two rows both give the whole rectangle: a fill of 3 counts as 1 even though no
    // Image has clamped it, and the method None ignores the fill.
    const Case cases[] = {
        {F::Horizontal, 0, 0.25f, {100, 50, 50, 20}},
        {F::Horizontal, 1, 0.25f, {250, 50, 50, 20}},
        {F::Vertical, 0, 0.5f, {100, 50, 200, 10}},
        {F::Vertical, 1, 0.5f, {100, 60, 200, 10}},
        {F::Horizontal, 0, 3, r},
        {F::None, 0, 0.1f, r},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::FilledPart(r, c.method, c.origin, c.fill), c.expected);
}

// A health panel: bar image, health text, a stat slider and a button with a
// caption; a second, hidden panel must not show up anywhere.
const char* kHud = R"([
  {"name": "Canvas", "components": [{"kind": "Canvas"}], "children": [
    {"name": "Play", "components": [{"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [1,1], "size": [0,0]}}],
     "children": [
      {"name": "Health", "components": [
        {"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [0,0], "pivot": [0,0], "offset": [10,10], "size": [200,20]}},
        {"kind": "Image", "fields": {"color": [1,0,0,1], "fillMethod": "Horizontal", "fillAmount": 0.5, "picture": "bar"}},
        {"kind": "Text", "fields": {"text": "87", "fontSize": 20, "alignment": "MiddleCenter"}}]},
      {"name": "Damage", "components": [
        {"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [0,0], "pivot": [0,0], "offset": [10,40], "size": [200,10]}},
        {"kind": "Slider", "fields": {"minValue": 0, "maxValue": 10, "value": 4}}]},
      {"name": "Pause", "components": [
        {"kind": "RectPlacement", "fields": {"anchorMin": [1,0], "anchorMax": [1,0], "pivot": [1,0], "offset": [-10,10], "size": [60,30]}},
        {"kind": "Button", "fields": {"interactable": false}}],
       "children": [{"name": "Caption", "components": [{"kind": "Text", "fields": {"text": "II"}}]}]}]},
    {"name": "Over", "active": false, "components": [{"kind": "Image"}, {"kind": "Text", "fields": {"text": "GAME OVER"}}]}]}
])";

using WidgetsTest = UiTest;

// No frame is stepped between Build and the command, so the list must have its rectangles right
// without one. Health gives two entries, its Image before its Text, and the inactive Over panel
// gives none.
TEST_F(WidgetsTest, WidgetListHasEveryShownWidgetWithItsValues) {
    Build(kHud);
    Json out;
    ASSERT_TRUE(Command("widgets", {}, out)) << out.dump();
    const Json& w = out["widgets"];
    ASSERT_EQ(w.size(), 5u) << w.dump(2);
    auto expectEntry = [&](size_t i, const char* kind, const char* path, Json rect) {
        SCOPED_TRACE(path);
        EXPECT_EQ(w[i]["kind"], kind);
        EXPECT_EQ(w[i]["path"], path);
        EXPECT_EQ(w[i]["rect"], rect);
        // The serial after the # ties the entry to the object itself, not just to its path.
        EXPECT_EQ(w[i]["object"], "#" + std::to_string(Obj(path).serial()));
    };
    expectEntry(0, "Image", "Canvas/Play/Health", {10, 10, 200, 20});
    EXPECT_EQ(w[0]["fill"], 0.5);
    EXPECT_EQ(w[0]["picture"], "bar");
    expectEntry(1, "Text", "Canvas/Play/Health", {10, 10, 200, 20});
    EXPECT_EQ(w[1]["text"], "87");
    expectEntry(2, "Slider", "Canvas/Play/Damage", {10, 40, 200, 10});
    EXPECT_EQ(w[2]["value"], 4);
    EXPECT_EQ(w[2]["max"], 10);
    // Pause hangs from the right edge: on a canvas 1280 wide, its x is 1280 - 10 - 60 = 1210.
    expectEntry(3, "Button", "Canvas/Play/Pause", {1210, 10, 60, 30});
    EXPECT_EQ(w[3]["interactable"], false);
    // The button has no text of its own; this comes from its child Caption.
    EXPECT_EQ(w[3]["text"], "II");
    // Caption has no RectPlacement, and its rectangle is the same as its parent's.
    expectEntry(4, "Text", "Canvas/Play/Pause/Caption", {1210, 10, 60, 30});

    // Showing the game-over panel and hiding the play panel swaps them.
    Obj("Canvas/Play").SetActive(false);
    Obj("Canvas/Over").SetActive(true);
    // Start from an empty object again, so nothing from the first answer can satisfy the checks.
    out = Json::object();
    ASSERT_TRUE(Command("widgets", {}, out));
    // The Image and the Text of Over, in that order, which is why the caption is at index 1.
    ASSERT_EQ(out["widgets"].size(), 2u);
    EXPECT_EQ(out["widgets"][1]["text"], "GAME OVER");
}

// Writing the public fields bypasses the setters, so the values stay out of range until a frame
// runs. That frame brings the fill from 1.7 to 1 and the slider from 25 down to its maximum, 10.
TEST_F(WidgetsTest, DirectlyWrittenValuesAreClampedByTheNextPass) {
    Build(kHud);
    Comp<eng::Image>("Canvas/Play/Health").fillAmount = 1.7f;
    Comp<eng::Slider>("Canvas/Play/Damage").value = 25;
    Frame();
    EXPECT_FLOAT_EQ(Comp<eng::Image>("Canvas/Play/Health").fillAmount, 1);
    EXPECT_FLOAT_EQ(Comp<eng::Slider>("Canvas/Play/Damage").value, 10);
}

TEST_F(WidgetsTest, DrawListFollowsTheWidgetsBackToFront) {
    Build(kHud);
    // Must come before the frame that builds the list. At 1920 pixels wide the scale is 1.5, so
    // Health's 10, 10, 200, 20 becomes 15, 15, 300, 30.
    ui->SetScreenSize(1920, 1080);
    Frame();
    const auto& items = ui->drawList();
    ASSERT_EQ(items.size(), 5u);

    EXPECT_EQ(items[0].kind, eng::UiDrawKind::Rect);
    EXPECT_EQ(items[0].rect, (ScreenRect{15, 15, 300, 30}));
    EXPECT_EQ(items[0].color, eng::Color::Red());
    // The item carries the full rectangle and the fill apart: the width above is 300, not the 150
    // that half a bar would cover.
    EXPECT_FLOAT_EQ(items[0].fill, 0.5f);
    EXPECT_EQ(items[0].fillMethod, eng::FillMethod::Horizontal);
    EXPECT_EQ(items[0].picture, "bar");
    EXPECT_EQ(items[0].objectSerial, Obj("Canvas/Play/Health").serial());

    EXPECT_EQ(items[1].kind, eng::UiDrawKind::Text);
    EXPECT_EQ(items[1].text, "87");
    EXPECT_FLOAT_EQ(items[1].fontSize, 30);  // 20 reference pixels at scale 1.5
    EXPECT_EQ(items[1].align, eng::TextAlign::MiddleCenter);

    EXPECT_EQ(items[2].kind, eng::UiDrawKind::Slider);
    // The value's place in its range, not the value itself: 4 between 0 and 10 is 0.4.
    EXPECT_FLOAT_EQ(items[2].value01, 0.4f);
    EXPECT_EQ(items[3].kind, eng::UiDrawKind::Button);
    EXPECT_EQ(items[3].state, eng::UiButtonState::Disabled);
    // The caption follows its button in the list, so it is drawn over it.
    EXPECT_EQ(items[4].text, "II");

    // A disabled image draws nothing; the text on the same object still does.
    Comp<eng::Image>("Canvas/Play/Health").SetEnabled(false);
    // The list changes only with a new pass. Without the image, the remaining items move up by one
    // and the health text becomes the first.
    Frame();
    ASSERT_EQ(ui->drawList().size(), 4u);
    EXPECT_EQ(ui->drawList()[0].text, "87");
}

}  // namespace
}  // namespace uitest
