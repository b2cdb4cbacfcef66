// Fixture for NPC tests: the whole game's wiring on a small flat field
// (tests/data/npc/scenes/NpcField.json) with the registry on "NPC Manager",
// the player rig, two waypoint groups ("Patrol" W1..W4 along z = 10, "Camp")
// and a wall. NPCs come from the game's templates (npc_ranger, npc_poacher).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "npc/ai.h"
#include "platform/packages/shooter/fps_player.h"
#include "support/game_fixture.h"

namespace npc {

// Reaches the controller's private steps so one step can be checked alone.
class AiTestAccess {
public:
    static void CanSeeTarget(AI& ai) { ai.CanSeeTarget(); }
    static void SearchTarget(AI& ai) { ai.SearchTarget(ai.transform().position()); }
    static void TravelToPoint(AI& ai, eng::Vec3 p) { ai.TravelToPoint(p); }
    static eng::Transform* PickNextWaypoint(AI& ai, int n) { return ai.PickNextWaypoint(nullptr, n); }
    static eng::GameObject* CurWayPoint(const AI& ai) { return ai.curWayPoint.get(); }
    static eng::RoutineHandle Start(AI& ai, eng::Routine r) { return ai.StartRoutine(std::move(r)); }
    static eng::Routine AttackTarget(AI& ai) { return ai.AttackTarget(); }
    static eng::Routine Shoot(AI& ai) { return ai.Shoot(); }
};

}  // namespace npc

namespace npctest {

using app::Json;
using npc::AI;
using npc::AiTestAccess;

class NpcTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        Boot(PRIMEVAL_ASSETS, 42);
        std::string err;
        ASSERT_TRUE(
            engine->loader().LoadSceneFileNow(std::string(PRIMEVAL_TEST_DATA) + "/npc/scenes/NpcField.json", err))
            << err;
        Frames(1);
    }

    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
    float Now() const { return static_cast<float>(engine->time().time); }

    // An NPC from a template, as if placed in the scene (its enable set-up runs).
    AI& Spawn(const std::string& tpl, eng::Vec3 at, float yaw = 0) {
        std::string err;
        eng::GameObject* obj = engine->loader().Instantiate(tpl, at, eng::Quat::Euler(0, yaw, 0), &err);
        EXPECT_NE(obj, nullptr) << err;
        return *obj->GetComponent<AI>();
    }
    // The NPC without its behaviour routines, so one step can be driven alone.
    AI& Quiet(const std::string& tpl, eng::Vec3 at, float yaw = 0) {
        AI& ai = Spawn(tpl, at, yaw);
        Frames(1);  // started and registered
        ai.StopAllRoutines();
        ai.agent->ResetPath();
        ai.transform().SetRotation(eng::Quat::Euler(0, yaw, 0));
        return ai;
    }

    eng::GameObject& Obj(const std::string& path) {
        eng::GameObject* o = engine->objects().FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    eng::GameObject& Player() { return Obj("Player"); }
    shooter::FpsPlayer& PlayerHealth() { return *Player().GetComponent<shooter::FpsPlayer>(); }
    shooter::FpsMovement& Movement() { return *Player().GetComponent<shooter::FpsMovement>(); }
    void PlacePlayer(eng::Vec3 p, float yaw = 0) {
        Player().transform().SetPosition(p);
        Player().transform().SetRotation(eng::Quat::Euler(0, yaw, 0));
    }

    // Any field of the controller, private state included, as data.
    static Json Field(const AI& ai, const std::string& name) {
        const eng::FieldInfo* f = ai.type().FindField(name);
        EXPECT_NE(f, nullptr) << name;
        return f ? f->save(&ai) : Json();
    }
    void SetField(AI& ai, const std::string& name, const Json& value) {
        const eng::FieldInfo* f = ai.type().FindField(name);
        ASSERT_NE(f, nullptr) << name;
        eng::CodecContext ctx;
        ctx.engine = engine.get();
        std::string err;
        ASSERT_TRUE(f->load(&ai, value, ctx, err)) << name << ": " << err;
    }
    float FloatField(const AI& ai, const std::string& name) { return Field(ai, name).get<float>(); }
    bool BoolField(const AI& ai, const std::string& name) { return Field(ai, name).get<bool>(); }
    int AnimState(const AI& ai) { return ai.animationController->GetInteger("AnimState"); }
    static std::string Name(const eng::GameObject* o) { return o ? o->name() : "(none)"; }
    static eng::Vec3 Flat(eng::Vec3 v) { return {v.x, 0, v.z}; }
    eng::Vec3 Destination(const AI& ai) { return ai.agent->destination(); }

    // Runs frames while keeping the player at `offset` from the NPC.
    void HoldPlayer(const AI& ai, eng::Vec3 offset, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) {
            Player().transform().SetPosition(ai.transform().position() + offset);
            Frames(1);
        }
    }
};

}  // namespace npctest
