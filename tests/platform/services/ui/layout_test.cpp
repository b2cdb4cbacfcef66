// Rectangle placement and canvas scaling.
#include <cmath>

#include "ui_fixture.h"

namespace uitest {
namespace {

using eng::Json;
using eng::ScreenRect;
using eng::Vec2;

// The placements are products and sums of floats, so they are compared with a small tolerance.
// Checking each part separately lets a failure tell position from size.
void ExpectRectNear(const ScreenRect& got, const ScreenRect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.w, want.w, 1e-3f);
    EXPECT_NEAR(got.h, want.h, 1e-3f);
}

// Anchors are fractions of the parent rectangle, which is in screen pixels; offset and size are
// reference pixels and get multiplied by the scale. The size is added to the span between the
// anchors, so it is the whole size when they coincide and a margin when they are apart.
TEST(RectPlacement, AnchorsPivotOffsetAndSizeAtANonReferenceScreen) {
    // 1920x1080 against a 1280x720 design: every reference pixel is 1.5
    // screen pixels.
    const ScreenRect screen{0, 0, 1920, 1080};
    const float scale = 1.5f;
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, offset, size;
        ScreenRect expected;
    };
    // Top-right: x is 1920 - 60 * 1.5 = 1830 for the pivot, less half the width of 120, giving
    // 1770. Margin: the width is 1920 - 40 * 1.5 = 1860, and the centred pivot splits the missing
    // 60 evenly, so x is 30. A negative size thus shrinks a stretched rectangle.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {810, 465, 300, 150}},
        {"centred, moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, -10}, {200, 100}, {840, 450, 300, 150}},
        {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {15, 30, 150, 75}},
        {"bottom-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 40}, {1755, 1005, 150, 60}},
        {"top-right, pivot centre", {1, 0}, {1, 0}, {0.5f, 0.5f}, {-60, 30}, {80, 40}, {1770, 15, 120, 60}},
        {"fills the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1920, 1080}},
        {"fills with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {30, 15, 1860, 1050}},
        {"top bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 60}, {0, 0, 1920, 90}},
        {"left half", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0, 960, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::RectPlacement p;
        p.anchorMin = c.anchorMin;
        p.anchorMax = c.anchorMax;
        p.pivot = c.pivot;
        p.offset = c.offset;
        p.size = c.size;
        // Place needs only the fields and its two arguments, so no object, canvas or engine is set
        // up here.
        ExpectRectNear(p.Place(screen, scale), c.expected);
    }
}

// The reference size is left at its default, which the first case shows to agree with 1280x720.
TEST(Canvas, ScaleFollowsTheScreenAsConfigured) {
    struct Case {
        const char* name;
        eng::CanvasScaleMode mode;
        float match;
        Vec2 screen;
        float expected;
    };
    using M = eng::CanvasScaleMode;
    // On 2560x1080 the width ratio is 2560 / 1280 = 2 and the height ratio 1080 / 720 = 1.5. The
    // match value blends them as powers, not linearly: at 0.5 the result is sqrt(2 * 1.5), about
    // 1.732, where a plain average would give 1.75.
    const Case cases[] = {
        {"reference size", M::ScaleWithScreen, 0.5f, {1280, 720}, 1},
        {"same aspect, bigger", M::ScaleWithScreen, 0.5f, {1920, 1080}, 1.5f},
        {"wider, match width", M::ScaleWithScreen, 0, {2560, 1080}, 2},
        {"wider, match height", M::ScaleWithScreen, 1, {2560, 1080}, 1.5f},
        {"wider, blended", M::ScaleWithScreen, 0.5f, {2560, 1080}, std::sqrt(3.0f)},
        {"constant pixels", M::ConstantPixelSize, 0.5f, {2560, 1080}, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Canvas canvas;
        canvas.scaleMode = c.mode;
        canvas.matchWidthOrHeight = c.match;
        // Set for every case, so the ones that scale with the screen also show that they ignore
        // it.
        canvas.scaleFactor = 2.5f;
        EXPECT_NEAR(canvas.ScaleFor(c.screen), c.expected, 1e-4f);
    }
}

using LayoutTest = UiTest;

TEST_F(LayoutTest, NestedRectanglesPlaceInsideTheirParents) {
    // A bottom bar with a button at its right end; the button's icon has no
    // placement of its own and takes the button's rectangle.
    Build(R"([
      {"name": "Canvas", "components": [{"kind": "Canvas"}], "children": [
        {"name": "Bar", "components": [
          {"kind": "RectPlacement", "fields": {"anchorMin": [0,1], "anchorMax": [1,1], "pivot": [0.5,1], "size": [-20,100], "offset": [0,-10]}},
          {"kind": "Image"}],
         "children": [
          {"name": "Fire", "components": [
            {"kind": "RectPlacement", "fields": {"anchorMin": [1,0.5], "anchorMax": [1,0.5], "pivot": [1,0.5], "size": [80,80], "offset": [-10,0]}},
            {"kind": "Button"}],
           "children": [{"name": "Icon", "components": [{"kind": "Image"}]}]}]}]}
    ])");
    // Set after the scene is built: rectangles have to follow the size in force when they are
    // asked for.
    ui->SetScreenSize(1920, 1080);
    // Bar: 1920-30 wide, 150 high, bottom edge 15 above the screen's.
    ScreenRect bar, fire, icon;
    ASSERT_TRUE(ui->ScreenRectOf(Obj("Canvas/Bar"), bar));
    ExpectRectNear(bar, {15, 915, 1890, 150});
    // Fire: 120x120, right edge 15 inside the bar's, centred vertically.
    ASSERT_TRUE(ui->ScreenRectOf(Obj("Canvas/Bar/Fire"), fire));
    // The bar's right edge is at 15 + 1890 = 1905; less 10 * 1.5 that is 1890, and less the width
    // of 120 it is 1770. Vertically the bar's middle is 915 + 75 = 990, less half of 120 is 930.
    ExpectRectNear(fire, {1770, 930, 120, 120});
    ASSERT_TRUE(ui->ScreenRectOf(Obj("Canvas/Bar/Fire/Icon"), icon));
    // Compared without tolerance, since an object with no placement must hand on its parent's
    // rectangle unchanged.
    EXPECT_EQ(icon, fire);

    // The widget walk agrees with the single-object query.
    const auto widgets = ui->CollectWidgets();
    // Bar, Fire and Icon, each parent before its child; the canvas object itself is not listed.
    ASSERT_EQ(widgets.size(), 3u);
    EXPECT_EQ(widgets[0].rect, bar);
    EXPECT_EQ(widgets[1].rect, fire);
    EXPECT_EQ(widgets[2].rect, icon);

    // With no canvas above it an object has no screen rectangle, and the query says so by
    // returning false.
    eng::GameObject& loose = engine->objects().Create("Loose");
    EXPECT_FALSE(ui->ScreenRectOf(loose, bar));
}

// MovePivotTo takes a point in screen pixels and has to turn it into a placement relative to the
// widget's own parent and anchors. Slot and button differ in both, so copying the slot's offset
// would not do.
TEST_F(LayoutTest, MovePivotToPutsAWidgetOntoAnotherOneInADifferentParent) {
    // A claim button in one panel moved onto day slot 2 of a row in another.
    Build(R"([
      {"name": "Canvas", "components": [{"kind": "Canvas"}], "children": [
        {"name": "Days", "components": [
          {"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [1,0], "pivot": [0,0], "offset": [0,100], "size": [0,80]}}],
         "children": [
          {"name": "Day2", "components": [
            {"kind": "RectPlacement", "fields": {"anchorMin": [0,0.5], "anchorMax": [0,0.5], "pivot": [0,0.5], "offset": [300,0], "size": [120,60]}}]}]},
        {"name": "Panel", "components": [
          {"kind": "RectPlacement", "fields": {"anchorMin": [0.5,0.5], "anchorMax": [1,1], "size": [0,0]}}],
         "children": [
          {"name": "Claim", "components": [
            {"kind": "RectPlacement", "fields": {"anchorMin": [1,1], "anchorMax": [1,1], "pivot": [0.25,0.5], "size": [90,30]}},
            {"kind": "Button"}]}]}]}
    ])");
    ui->SetScreenSize(1920, 1080);
    Vec2 slot, claim;
    ASSERT_TRUE(ui->PivotOf(Obj("Canvas/Days/Day2"), slot));
    EXPECT_NEAR(slot.x, 450, 1e-3f);  // (0 + 300) * 1.5
    EXPECT_NEAR(slot.y, 210, 1e-3f);  // (100 + 40) * 1.5
    // The two pivots are brought together, not the centres or corners: the slot's is the middle of
    // its left edge, the button's a quarter of the way along its width.
    ASSERT_TRUE(ui->MovePivotTo(Obj("Canvas/Panel/Claim"), slot));
    ASSERT_TRUE(ui->PivotOf(Obj("Canvas/Panel/Claim"), claim));
    EXPECT_NEAR(claim.x, slot.x, 1e-3f);
    EXPECT_NEAR(claim.y, slot.y, 1e-3f);
    ScreenRect r;
    ASSERT_TRUE(ui->ScreenRectOf(Obj("Canvas/Panel/Claim"), r));
    // Moving leaves the size alone: 90 * 1.5 = 135.
    EXPECT_NEAR(r.w, 135, 1e-3f);

    // The placement is kept in reference pixels, so it stays on the slot at
    // another screen size of the same shape.
    ui->SetScreenSize(1280, 720);
    // The slot has to be read again because its screen position changed with the size, to
    // (300,140). Measured from the screen's bottom right corner it was (-1470,-870) before, or
    // (-980,-580) in reference pixels, and 1280 - 980 and 720 - 580 give the same point.
    ASSERT_TRUE(ui->PivotOf(Obj("Canvas/Days/Day2"), slot));
    ASSERT_TRUE(ui->PivotOf(Obj("Canvas/Panel/Claim"), claim));
    EXPECT_NEAR(claim.x, slot.x, 1e-3f);
    EXPECT_NEAR(claim.y, slot.y, 1e-3f);

    // The canvas object has no placement that could be moved, so the call is refused.
    EXPECT_FALSE(ui->MovePivotTo(Obj("Canvas"), slot));
}

}  // namespace
}  // namespace uitest
