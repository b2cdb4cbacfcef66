// Buttons: bindings, visibility rules, pointer hit testing and the console's
// click and widgets commands.
#include <functional>

#include "ui_fixture.h"

namespace uitest {
namespace {

using eng::Json;

// Canvas > Panel > Pause (button at 100,100 200x50 with a caption), plus the
// object the button calls.
Json PauseMenu(Json onClick) {
    // The caption hangs under the button and is stretched over it, so a pointer aimed at the
    // button meets the text as well.
    Json label = {{"name", "Label"},
                  {"components", {Stretched(), {{"kind", "Text"}, {"fields", {{"text", "Pause"}}}}}}};
    // onClick comes in by value and is moved into the button's fields, so each test hands over its
    // own binding list. The child list is wrapped in Json::array because a bare brace list around
    // a single element may be read as that element instead of as an array of one.
    Json pause = {{"name", "Pause"},
                  {"components",
                   {Pinned(100, 100, 200, 50),
                    {{"kind", "Image"}},
                    {{"kind", "Button"}, {"fields", {{"onClick", std::move(onClick)}}}}}},
                  {"children", Json::array({label})}};
    Json panel = {{"name", "Panel"}, {"components", Json::array({Stretched()})}, {"children", Json::array({pause})}};
    Json canvas = {
        {"name", "Canvas"}, {"components", Json::array({{{"kind", "Canvas"}}})}, {"children", Json::array({panel})}};
    // The click's target is a second root beside the canvas, so hiding or detaching UI objects
    // leaves its counters readable.
    Json game = {{"name", "Game"}, {"components", Json::array({{{"kind", "ClickTarget"}}})}};
    return Json::array({canvas, game});
}

using ButtonTest = UiTest;

// Both bindings aim at the same ClickTarget, whose call list keeps the order in which they ran. An
// operation without an argument is recorded as its bare name, one with an argument as "Choose
// Tropical".
TEST_F(ButtonTest, ClickRunsEveryBindingInOrderWithItsArgument) {
    Build(PauseMenu(Json::array(
        {CountOn("Game"), {{"target", "Game"}, {"kind", "ClickTarget"}, {"op", "Choose"}, {"arg", "Tropical"}}})));
    std::string err;
    // ClickButton is called directly, with no pointer or hit test involved, so a failure here
    // concerns the bindings alone.
    EXPECT_TRUE(eng::ClickButton(Comp<eng::Button>("Canvas/Panel/Pause"), err)) << err;
    EXPECT_EQ(Target().calls, (std::vector<std::string>{"Count", "Choose Tropical"}));
    // The count goes up once per click, not once per binding: two operations ran and it is still
    // 1.
    EXPECT_EQ(Comp<eng::Button>("Canvas/Panel/Pause").clickCount(), 1);
}

// Each case takes away one condition for being clickable, on the button itself or on something
// above it, and then tries both ways in: the direct call, which must give a reason, and the
// pointer, which must have no effect.
TEST_F(ButtonTest, HiddenOrNonInteractableButtonIgnoresTheClick) {
    struct Case {
        const char* name;
        std::function<void(UiTest&)> change;
        const char* error;
    };
    // The first two cases change only an ancestor, so the state has to be looked up through the
    // parents. Detaching the panel leaves everything active and enabled but with no canvas above,
    // which also counts as hidden. Only the interactable flag gives a different reason.
    const Case cases[] = {
        {"panel inactive", [](UiTest& t) { t.Obj("Canvas/Panel").SetActive(false); }, "is hidden"},
        {"canvas disabled", [](UiTest& t) { t.Comp<eng::Canvas>("Canvas").SetEnabled(false); }, "is hidden"},
        {"button disabled", [](UiTest& t) { t.Comp<eng::Button>("Canvas/Panel/Pause").SetEnabled(false); },
         "is hidden"},
        {"not under a canvas", [](UiTest& t) { t.Obj("Canvas/Panel").transform().SetParent(nullptr); }, "is hidden"},
        {"not interactable", [](UiTest& t) { t.Comp<eng::Button>("Canvas/Panel/Pause").interactable = false; },
         "not interactable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest runs SetUp and TearDown once around the whole test body, so the loop does it
        // by hand to give each case a fresh engine and zero counters. Tearing down first keeps the
        // calls paired: the last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        Build(PauseMenu(Json::array({CountOn("Game")})));
        // The button is fetched by plain name and before the change, because once the panel is
        // detached the path Canvas/Panel/Pause no longer leads to it.
        eng::Button& button = *engine->objects().FindAnyByName("Pause")->GetComponent<eng::Button>();
        c.change(*this);
        std::string err;
        EXPECT_FALSE(eng::ClickButton(button, err));
        // Only a part of the message is compared, so it may also name the button.
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        EXPECT_EQ(Target().count, 0);
        // The pointer cannot reach it either.
        PointerClick({150, 120});
        // (150,120) lies 50 across and 20 down inside the 200x50 button, so a zero here comes from
        // the changed state and not from a miss.
        EXPECT_EQ(Target().count, 0);
    }
}

// A failing binding must not stop those after it, yet one failure is enough to make the whole
// click return false.
TEST_F(ButtonTest, BadBindingsAreReportedAndTheRestStillRun) {
    // The bad bindings fail in five different ways: missing object, object without that component,
    // unknown operation, argument of the wrong type (5 where Choose takes text) and missing
    // argument. They are reported at the click, so scene loading does not weed them out.
    Build(PauseMenu(Json::array({
        {{"target", "Nowhere"}, {"kind", "ClickTarget"}, {"op", "Count"}},
        {{"target", "Game"}, {"kind", "Canvas"}, {"op", "Count"}},
        {{"target", "Game"}, {"kind", "ClickTarget"}, {"op", "Fly"}},
        {{"target", "Game"}, {"kind", "ClickTarget"}, {"op", "Choose"}, {"arg", 5}},
        {{"target", "Game"}, {"kind", "ClickTarget"}, {"op", "Choose"}},
        CountOn("Game"),
    })));
    std::string err;
    EXPECT_FALSE(eng::ClickButton(Comp<eng::Button>("Canvas/Panel/Pause"), err));
    // The one good binding stands last, so a count of 1 shows that all five failures before it
    // were passed over.
    EXPECT_EQ(Target().count, 1);
    // The error text gathers every failure of the click, not just the first or the last one.
    // Arguments are numbered from 1 in these messages.
    for (const char* part : {"no object 'Nowhere'", "'Game' has no Canvas", "no operation 'Fly'", "argument 1",
                             "expects 1 argument(s), got 0"})
        EXPECT_NE(err.find(part), std::string::npos) << part << " in " << err;
    // Failures go to the log too, headed by the button's full path, so they can be traced when the
    // caller drops the error text.
    EXPECT_TRUE(engine->log().Contains("Button 'Canvas/Panel/Pause': no object 'Nowhere'"));
}

// The binding stores the argument as the text "Canvas/Panel", and Hide receives the object found
// under that path. That object is the button's own parent, so the button becomes hidden in the
// middle of its click, which must still finish and report success.
TEST_F(ButtonTest, ObjectArgumentIsResolvedWhenClicked) {
    Build(PauseMenu(
        Json::array({{{"target", "Game"}, {"kind", "ClickTarget"}, {"op", "Hide"}, {"arg", "Canvas/Panel"}}})));
    std::string err;
    EXPECT_TRUE(eng::ClickButton(Comp<eng::Button>("Canvas/Panel/Pause"), err)) << err;
    EXPECT_FALSE(Obj("Canvas/Panel").activeSelf());
}

// The rectangle is half open: its left and top edges belong to it, its right and bottom edges do
// not. So (100,100) and (299.5,149.5) click, while (300,120) and (150,150) miss, and two buttons
// side by side never share a point.
TEST_F(ButtonTest, PointerClickInsideTheRectangleClicksAndOutsideDoesNot) {
    Build(PauseMenu(Json::array({CountOn("Game")})));
    struct Case {
        eng::Vec2 at;
        int clicks;
    };
    // The button covers x 100..300, y 100..150; the caption text inside it
    // passes clicks on to the button.
    const Case cases[] = {{{150, 120}, 1}, {{100, 100}, 1}, {{299.5f, 149.5f}, 1}, {{99, 120}, 0},
                          {{300, 120}, 0}, {{150, 150}, 0}, {{640, 360}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        // The scene is built once for all the points and the count keeps growing, so each click is
        // judged by the difference.
        const int before = Target().count;
        PointerClick(c.at);
        EXPECT_EQ(Target().count - before, c.clicks);
    }
}

TEST_F(ButtonTest, AtAnotherScreenSizeTheClickFollowsTheScaledRectangle) {
    Build(PauseMenu(Json::array({CountOn("Game")})));
    // The size changes after the scene is built, so hit testing has to use the current scale and
    // not a rectangle worked out at load.
    ui->SetScreenSize(2560, 1440);  // scale 2: the button is at 200..600 x 200..300
    // This point hits at the reference size but now lies left of and above the button, which
    // starts at (200,200).
    PointerClick({150, 120});
    EXPECT_EQ(Target().count, 0);
    // Divided by the scale of 2 this is (295,145), just inside the unscaled 100..300 x 100..150.
    PointerClick({590, 290});
    EXPECT_EQ(Target().count, 1);
}

// Two canvases, each with buttons; overlapping areas go to the one on top.
//   Back (sortingOrder 5, built first):   Low   at   0,0 200x200  -> A
//   Front(sortingOrder 0, built second):  Under at 100,0 200x200  -> B
//                                         Over  at 150,0 200x200  -> C (later sibling)
//                                         Dead  at 400,0 100x100, not interactable, over Cover -> nothing
//                                         Cover at 400,0 100x100 (earlier sibling)  -> D
//   Back also has a full-width panel image at y 300..400 over Front's
//   button "Behind" at 0,300 -> E.
TEST_F(ButtonTest, TopMostWidgetUnderTheClickWins) {
    // Each live button counts on its own target, so the counters tell which one was clicked. Dead
    // shares D with Cover, so D would show both a click accepted by Dead and one falling through
    // to Cover. Sheet's anchors span the full width, which is why its own width is 0; half
    // transparent and without a button, it still blocks the pointer.
    Build(R"([
      {"name": "Front", "components": [{"kind": "Canvas"}], "children": [
        {"name": "Under", "components": [
          {"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [0,0], "pivot": [0,0], "offset": [100,0], "size": [200,200]}},
          {"kind": "Button", "fields": {"onClick": [{"target": "B", "kind": "ClickTarget", "op": "Count"}]}}]},
        {"name": "Over", "components": [
          {"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [0,0], "pivot": [0,0], "offset": [150,0], "size": [200,200]}},
          {"kind": "Button", "fields": {"onClick": [{"target": "C", "kind": "ClickTarget", "op": "Count"}]}}]},
        {"name": "Cover", "components": [
          {"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [0,0], "pivot": [0,0], "offset": [400,0], "size": [100,100]}},
          {"kind": "Button", "fields": {"onClick": [{"target": "D", "kind": "ClickTarget", "op": "Count"}]}}]},
        {"name": "Dead", "components": [
          {"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [0,0], "pivot": [0,0], "offset": [400,0], "size": [100,100]}},
          {"kind": "Image"},
          {"kind": "Button", "fields": {"interactable": false, "onClick": [{"target": "D", "kind": "ClickTarget", "op": "Count"}]}}]},
        {"name": "Behind", "components": [
          {"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [0,0], "pivot": [0,0], "offset": [0,300], "size": [200,100]}},
          {"kind": "Button", "fields": {"onClick": [{"target": "E", "kind": "ClickTarget", "op": "Count"}]}}]}
      ]},
      {"name": "Back", "components": [{"kind": "Canvas", "fields": {"sortingOrder": 5}}], "children": [
        {"name": "Low", "components": [
          {"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [0,0], "pivot": [0,0], "offset": [0,0], "size": [200,200]}},
          {"kind": "Button", "fields": {"onClick": [{"target": "A", "kind": "ClickTarget", "op": "Count"}]}}]},
        {"name": "Sheet", "components": [
          {"kind": "RectPlacement", "fields": {"anchorMin": [0,0], "anchorMax": [1,0], "pivot": [0,0], "offset": [0,300], "size": [0,100]}},
          {"kind": "Image", "fields": {"color": [0,0,0,0.5]}}]}
      ]},
      {"name": "A", "components": [{"kind": "ClickTarget"}]},
      {"name": "B", "components": [{"kind": "ClickTarget"}]},
      {"name": "C", "components": [{"kind": "ClickTarget"}]},
      {"name": "D", "components": [{"kind": "ClickTarget"}]},
      {"name": "E", "components": [{"kind": "ClickTarget"}]}
    ])");
    struct Case {
        eng::Vec2 at;
        const char* expected;  // null: no button is clicked
    };
    // (250,50) lies in both Under (x 100..300) and Over (x 150..350), while (320,50) lies in Over
    // alone. (450,150) is below the 100 high Cover and Dead and meets no widget.
    const Case cases[] = {
        {{120, 50}, "A"},                             // Back's sorting order puts Low over Under
        {{250, 50}, "C"},                             // Over is the later sibling
        {{320, 50}, "C"},      {{450, 50}, nullptr},  // the non-interactable button on top swallows it
        {{450, 150}, nullptr}, {{50, 350}, nullptr},  // the sheet image covers Behind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        // All five counters are noted before the click, so a second button firing along with the
        // expected one is caught too.
        std::vector<int> before;
        for (const char* n : {"A", "B", "C", "D", "E"}) before.push_back(Target(n).count);
        PointerClick(c.at);
        int i = 0;
        for (const char* n : {"A", "B", "C", "D", "E"}) {
            // The null check has to come first, since building a std::string from a null pointer
            // is undefined. The conversion also makes this a comparison of text, not of pointers.
            const bool expected = c.expected && std::string(c.expected) == n;
            EXPECT_EQ(Target(n).count - before[static_cast<size_t>(i++)], expected ? 1 : 0) << n;
        }
    }
    // With the sheet hidden, the button behind it is reachable.
    Obj("Back/Sheet").SetActive(false);
    // The same point gave nothing in the table above, so E still stands at 0 and must now reach
    // exactly 1.
    PointerClick({50, 350});
    EXPECT_EQ(Target("E").count, 1);
}

// The console command must obey the visibility rules of a direct click, and it puts its reason for
// refusing into the reply's "error" entry.
TEST_F(ButtonTest, ClickCommandGoesThroughTheSameRules) {
    Build(PauseMenu(Json::array({CountOn("Game")})));
    Json out;
    EXPECT_TRUE(Command("click", {"Canvas/Panel/Pause"}, out)) << out.dump();
    EXPECT_EQ(Target().count, 1);

    Obj("Canvas/Panel").SetActive(false);
    // The reply is emptied before each further command, so an entry left by an earlier one cannot
    // satisfy the check.
    out = Json::object();
    // A bare name works as well as a path, and the hidden button is still found: the answer is
    // that it is hidden, not that it is missing.
    EXPECT_FALSE(Command("click", {"Pause"}, out));
    EXPECT_NE(out["error"].get<std::string>().find("hidden"), std::string::npos);

    out = Json::object();
    EXPECT_FALSE(Command("click", {"Game"}, out));
    EXPECT_EQ(out["error"], "'Game' has no Button");
    out = Json::object();
    EXPECT_FALSE(Command("click", {"Nobody"}, out));
    // Still 1 from the first command, so none of the three refused ones ran a binding.
    EXPECT_EQ(Target().count, 1);
}

// Bindings are saved through the component's field table and read back through the codec. Neither
// Menu nor MenuCtrl is in this scene, which shows that loading keeps targets as names and leaves
// finding them to the click.
TEST_F(ButtonTest, ButtonBindingsRoundTripThroughTheirCodec) {
    Build(PauseMenu(Json::array(
        {CountOn("Game"), {{"target", "Menu"}, {"kind", "MenuCtrl"}, {"op", "SelectScene"}, {"arg", "Tropical"}}})));
    const eng::Button& b = Comp<eng::Button>("Canvas/Panel/Pause");
    // The field's save function takes the component, not the address of the field.
    const Json saved = b.type().FindField("onClick")->save(&b);
    // A binding without an argument is written with an explicit null, which has to load back as
    // absent and not as an argument holding null.
    EXPECT_EQ(saved, Json::parse(R"([
        {"target": "Game", "kind": "ClickTarget", "op": "Count", "arg": null},
        {"target": "Menu", "kind": "MenuCtrl", "op": "SelectScene", "arg": "Tropical"}])"));
    std::string err;
    eng::CodecContext ctx{engine.get(), nullptr};
    std::vector<eng::ButtonBinding> back;
    ASSERT_TRUE(eng::Codec<std::vector<eng::ButtonBinding>>::Load(saved, back, ctx, err)) << err;
    // Fatal on a mismatch, because the lines below index into the vector.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_FALSE(back[0].arg.present());
    EXPECT_EQ(back[1].arg.value, "Tropical");
    // A misspelt key is an error and is named in the message; ignoring it would leave a binding
    // that silently lacks its operation.
    EXPECT_FALSE(eng::Codec<std::vector<eng::ButtonBinding>>::Load(
        Json::parse(R"([{"target": "Game", "opp": "Count"}])"), back, ctx, err));
    EXPECT_NE(err.find("unknown field 'opp'"), std::string::npos) << err;
}

}  // namespace
}  // namespace uitest
