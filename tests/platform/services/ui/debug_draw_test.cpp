// Debug drawing: gizmo calls only while the debug view is on, shapes kept for
// one frame.
#include "ui_fixture.h"

namespace uitest {
namespace {

using eng::DebugShape;
using eng::Vec3;

// Marks its object with a red sphere and a blue line upwards.
class Marker : public eng::Component {
public:
    int calls = 0;
    void OnDrawGizmos() override {
        ++calls;
        eng::DebugDraw& dd = *engine().service<eng::DebugDraw>();
        const Vec3 p = transform().position();
        dd.DrawSphere(p, 0.2f);  // white: the colour is reset for each component
        dd.SetColor(eng::Color::Red());
        dd.DrawSphere(p, 1);
        dd.SetColor(eng::Color::Blue());
        dd.DrawLine(p, p + Vec3{0, 2, 0});
    }
};

class DebugDrawTest : public UiTest {
protected:
    eng::DebugDraw* dd = nullptr;
    void SetUp() override {
        UiTest::SetUp();
        eng::RegisterKind<Marker>("Marker");
        Build(R"([{"name": "A", "position": [1,0,0], "components": [{"kind": "Marker"}]},
                  {"name": "B", "position": [0,0,5], "components": [{"kind": "Marker"}]}])");
        dd = engine->service<eng::DebugDraw>();
    }
    Marker& M(const char* name) { return Comp<Marker>(name); }
};

TEST_F(DebugDrawTest, NothingIsRecordedWhileTheViewIsOff) {
    EXPECT_FALSE(dd->enabled());
    dd->DrawLine({0, 0, 0}, {1, 1, 1});
    Frame();
    EXPECT_EQ(M("A").calls, 0);
    EXPECT_TRUE(dd->shapes().empty());
}

TEST_F(DebugDrawTest, ViewOnRecordsEachMarkerInSceneOrderForOneFrame) {
    dd->SetEnabled(true);
    Frame();
    const auto& s = dd->shapes();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].kind, DebugShape::Kind::Sphere);
    EXPECT_EQ(s[0].color, eng::Color::White());
    EXPECT_EQ(s[0].a, (Vec3{1, 0, 0}));
    EXPECT_EQ(s[1].color, eng::Color::Red());
    EXPECT_FLOAT_EQ(s[1].radius, 1);
    EXPECT_EQ(s[2].kind, DebugShape::Kind::Line);
    EXPECT_EQ(s[2].color, eng::Color::Blue());
    EXPECT_EQ(s[2].b, (Vec3{1, 2, 0}));
    EXPECT_EQ(s[3].color, eng::Color::White());
    EXPECT_EQ(s[3].a, (Vec3{0, 0, 5}));

    // A new frame replaces the shapes; inactive or disabled markers draw nothing.
    Obj("A").SetActive(false);
    Frame();
    EXPECT_EQ(dd->shapes().size(), 3u);
    M("B").SetEnabled(false);
    Frame();
    EXPECT_TRUE(dd->shapes().empty());

    M("B").SetEnabled(true);
    Frame();
    eng::Json out;
    ASSERT_TRUE(Command("gizmos", {"off"}, out));
    EXPECT_FALSE(out["enabled"]);
    EXPECT_TRUE(out["shapes"].empty());
    const int calls = M("B").calls;
    Frame();
    EXPECT_EQ(M("B").calls, calls);
}

}  // namespace
}  // namespace uitest
