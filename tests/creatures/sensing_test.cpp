/*
 * Builds small scenes from inline JSON and checks what three kinds of behaviour do about their
 * surroundings: a health bar that follows what the view points at, a trigger volume that turns its
 * object towards tagged entrants, and a marker drawn in the debug view. Each test adds its
 * objects, runs a frame or more so the behaviours start, changes one thing at a time, and runs
 * frames again before it reads the result through the console or a service.
 */
#include "creature_fixture.h"

#include "platform/services/ui/debug_draw.h"

using namespace creaturetest;

namespace {

class SensingTest : public CreatureTest {
protected:
    // A failed assertion here returns from this helper alone; the calling test carries on and
    // fails at its later checks.
    void Add(const char* json) {
        std::string err;
        ASSERT_TRUE(engine->loader().AddObjects(Json::parse(json), "test", err)) << err;
    }
};

}  // namespace

TEST_F(SensingTest, TheHealthBarShowsOnFleshKeepsItsStateOnSkyAndHidesOnGround) {
    // A creature with 200 hit points and a flesh body; the view ("Eye" at
    // 0, 1, -20) looks along +Z at it.
    Add(R"([{"name": "Creature", "position": [0, 0, 0], "components": [
              {"kind": "CharacterDamage", "fields": {"hitPoints": 200}}, {"kind": "lookAtdino"}],
             "children": [{"name": "Body", "tag": "Flesh", "position": [0, 1, 0],
                           "components": [{"kind": "BoxCollider", "fields": {"size": [2, 2, 2]}}]}]}])");
    Frames(1);
    // Read before the damage, this pins the divisor of the bar to the starting 200 hit points. The
    // 50 taken next leave 150, and 150 / 200 is the 0.75 expected below.
    EXPECT_EQ(Value("Creature:lookAtdino.divide"), 200);
    Run("call Creature:CharacterDamage.ApplyDamage 50");
    struct Case {
        float pitch;  // degrees, positive looks down
        bool shown;
        float fill;
    };
    // The order matters, as a look at the sky keeps the state left by the row before: the first
    // sky row follows flesh and stays shown, the second follows ground and stays hidden. The fill
    // is expected at 0.75 even while hidden.
    const Case cases[] = {
        {0, true, 0.75f},    // flesh: hit points over starting hit points
        {-45, true, 0.75f},  // sky: as it was
        {45, false, 0.75f},  // ground: hidden
        {-45, false, 0.75f}, {0, true, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        Run("set Eye.rotation [" + std::to_string(c.pitch) + ", 0, 0]");
        Frames(1);
        EXPECT_EQ(Value("Canvas/Blood.active"), c.shown);
        EXPECT_FLOAT_EQ(Value("Canvas/Blood:Image.fillAmount").get<float>(), c.fill);
    }
}

TEST_F(SensingTest, TheSentryTurnsOnlyToEnemiesEnteringItsVolume) {
    Add(R"([{"name": "Sentry", "position": [30, 0, 30], "components": [
              {"kind": "BoxCollider", "fields": {"isTrigger": true, "size": [20, 10, 20]}}, {"kind": "DetechEnemy"}]},
            {"name": "Deer", "position": [30, 0, 80], "components": [
              {"kind": "Rigidbody", "fields": {"isKinematic": true}}, {"kind": "CapsuleCollider"}]},
            {"name": "Raider", "tag": "Enemy", "position": [30, 0, -80], "components": [
              {"kind": "Rigidbody", "fields": {"isKinematic": true}}, {"kind": "CapsuleCollider"}]}])");
    Frames(2);
    // The deer stands 5 units along +X from the sentry, so turning to it would give a yaw of 90;
    // staying at 0 shows the untagged entrant was ignored.
    Place("Deer", {35, 0, 30});
    Frames(3);
    EXPECT_NEAR(Value("Sentry.rotation")[1].get<double>(), 0.0, 1e-4);
    EXPECT_EQ(LogCount("Enemy"), 0u);
    // The offset from the sentry is 5 in X and 5 in Z, a yaw of 45 degrees. The single log entry
    // after three frames shows the reaction comes on entering, not on every frame inside.
    Place("Raider", {35, 0, 35});
    Frames(3);
    EXPECT_NEAR(Value("Sentry.rotation")[1].get<double>(), 45.0, 0.01);
    EXPECT_EQ(LogCount("Enemy"), 1u);
}

TEST_F(SensingTest, DrawGizmosMarksItsObjectWithARedSphereInTheDebugViewOnly) {
    Add(R"([{"name": "Marker", "position": [3, 4, 5], "components": [{"kind": "DrawGizmos"}, {"kind": "wayps"}]}])");
    eng::DebugDraw* draw = engine->service<eng::DebugDraw>();
    ASSERT_NE(draw, nullptr);
    Frames(1);
    EXPECT_TRUE(draw->shapes().empty());
    draw->SetEnabled(true);
    Frames(1);
    // The marker also carries a "wayps" component, so exactly one shape means that one adds none
    // of its own.
    ASSERT_EQ(draw->shapes().size(), 1u);
    const eng::DebugShape& s = draw->shapes()[0];
    EXPECT_EQ(s.kind, eng::DebugShape::Kind::Sphere);
    EXPECT_EQ(s.color, eng::Color::Red());
    EXPECT_FLOAT_EQ(s.radius, 1.0f);
    EXPECT_FLOAT_EQ(eng::Distance(s.a, {3, 4, 5}), 0.0f);
}
