// Fixture for the shooter and touch packages: an engine with the physics,
// animation and UI services on the real assets (so scenes use the shipped
// player_rig template), a scene with a Terrain and its TerrainCollider, and
// helpers that drive the rig through the Console input layer, as the
// console's `input` command does.
#pragma once

#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/services/anim/animation_service.h"
#include "platform/services/anim/animator_component.h"
#include "platform/services/audio/audio_service.h"
#include "platform/engine/engine.h"
#include "platform/packages/shooter/npc_controller.h"
#include "platform/engine/terrain.h"
#include "platform/engine/world_kinds.h"
#include "platform/services/physics/layer_mask.h"
#include "platform/services/physics/physics_service.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/packages/shooter/creature_attack_damage.h"
#include "platform/packages/shooter/creature_attacker.h"
#include "platform/packages/shooter/fps_movement.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/grenade_weapon.h"
#include "platform/packages/shooter/mouse_look.h"
#include "platform/packages/shooter/shooter_kinds.h"
#include "platform/packages/shooter/water_zone.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/packages/shooter/weapon_hit.h"
#include "platform/packages/shooter/weapons_manager.h"
#include "platform/packages/touch/touch_controls.h"
#include "platform/packages/touch/touch_kinds.h"
#include "platform/services/ui/ui_service.h"
#include "platform/services/ui/ui_setup.h"

namespace shootertest {

using eng::Json;

// A creature's hit interface that only counts.
class HitCounter : public eng::Component, public shooter::WeaponHitReceiver {
public:
    int32_t hits = 0;
    float damage = 0;
    static void Describe(eng::TypeBuilder<HitCounter>& t) { t.state("hits", &HitCounter::hits); }
    void OnWeaponHit(const shooter::WeaponHit& h) override {
        ++hits;
        damage += h.damage;
    }
};

// A creature behaviour that reports its attack beats; the test moves them.
class BeatingAttacker : public eng::Component, public shooter::CreatureAttacker {
public:
    int32_t beats = 0;
    bool down = false;
    static void Describe(eng::TypeBuilder<BeatingAttacker>&) {}
    int32_t attackBeats() const override { return beats; }
    bool isDown() const override { return down; }
};

// Stands in for the game's NPC controller: the package reaches it only
// through shooter::NpcController, whatever the kind is called.
class FakeAi : public eng::Component, public shooter::NpcController {
public:
    int32_t factionNum = 1;
    bool followOnUse = true;
    int32_t commands = 0;
    float attackedTime = -1;
    static void Describe(eng::TypeBuilder<FakeAi>& t) {
        t.field("factionNum", &FakeAi::factionNum);
        t.field("followOnUse", &FakeAi::followOnUse);
        t.field("attackedTime", &FakeAi::attackedTime);
    }
    void CommandNPC() override { ++commands; }
    bool AcceptsUseCommand() const override { return factionNum == 1 && followOnUse; }
    void GoToPosition(eng::Vec3, bool) override {}
    eng::Routine RotateTowards(eng::Vec3, float, float, bool) override { co_return; }
    void SpawnNPC() override {}
    void ApplySpawnOrders(const shooter::NpcSpawnOrders&) override {}
    float ArrivalDistance() const override { return 2.5f; }
    void SetCancelRotate(bool) override {}
    void SetFollowed(bool) override {}
    bool IsFollowingPlayer() const override { return false; }
    void NoteHit(float time) override { attackedTime = time; }
    bool MayRetaliate() const override { return false; }
    bool IgnoresFriendlyFire() const override { return false; }
    void TurnAgainstPlayer(eng::GameObject&, float) override {}
    void TurnAgainstNpc(shooter::NpcController&) override {}
    bool PlayerIsBehind() const override { return false; }
    void OnKilled() override {}
    int32_t Faction() const override { return factionNum; }
    float EyeHeight() const override { return 1.6f; }
    bool HuntsPlayer() const override { return false; }
    bool HasHeardPlayer() const override { return false; }
    float SneakRangeShare() const override { return 0.4f; }
    void TargetPlayer(float) override {}
    void TargetNpc(shooter::NpcController&) override {}
    eng::Vec3 AimPoint() const override { return {}; }
    eng::Component& NpcComponent() override { return *this; }
    const eng::Component& NpcComponent() const override { return *this; }
};

// Stands in for the game's player camera, which the shipped rig template
// puts on the main camera. It is not a shooter::PlayerCameraRig, so the rig
// places the view itself (CameraBob), as it does in a scene without one.
class InertPlayerCamera : public eng::Component {
public:
    eng::ObjectRef playerObj;
    eng::Vec2 offset;
    float fpZoomHeadHeight = 0;
    eng::LayerMask clipMask;
    static void Describe(eng::TypeBuilder<InertPlayerCamera>& t) {
        t.field("playerObj", &InertPlayerCamera::playerObj);
        t.field("offset", &InertPlayerCamera::offset);
        t.field("fpZoomHeadHeight", &InertPlayerCamera::fpZoomHeadHeight);
        t.field("clipMask", &InertPlayerCamera::clipMask);
    }
};

// Stands in for the game's self-removing component on the shipped hit
// effect templates the rig names.
class InertEffect : public eng::Component {
public:
    static void Describe(eng::TypeBuilder<InertEffect>&) {}
};

using testsupport::TempDir;

class RigTest : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60.0;
    TempDir dir;
    std::unique_ptr<eng::Engine> engine;

    void SetUp() override {
        eng::RegisterWorldKinds();
        eng::RegisterPhysicsKinds();
        eng::RegisterAnimKinds();
        eng::RegisterAudioKinds();
        eng::RegisterUiKinds();
        shooter::RegisterShooterKinds();
        touch::RegisterTouchKinds();
        eng::RegisterKind<HitCounter>("HitCounter");
        eng::RegisterKind<BeatingAttacker>("BeatingAttacker");
        eng::RegisterKind<FakeAi>("FakeNpc");
        eng::RegisterKind<InertPlayerCamera>("CameraControl");
        eng::RegisterKind<InertEffect>("destrydino");
        eng::EngineConfig cfg;
        cfg.assetsRoot = PRIMEVAL_ASSETS;
        cfg.prefsPath = (dir.path / "prefs.json").string();
        cfg.echoLog = false;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::InstallPhysicsService(*engine);
        eng::InstallAnimService(*engine);
        eng::InstallAudioService(*engine, false);  // the guns' sounds are named in the rig
        eng::InstallUiServices(*engine, {eng::LinkMode::LogOnly, "xdg-open"});
    }
    void TearDown() override { engine.reset(); }

    // A flat play area of `flatRadius` around the origin with hills beyond,
    // the rig at `playerAt` (on the ground when y is omitted), and `extra` objects.
    void LoadScene(const Json& extra = Json::array(), float flatRadius = 40, eng::Vec3 playerAt = {0, 0, 0},
                   int settleFrames = 30) {
        Json objects = Json::array();
        objects.push_back({{"name", "Terrain"},
                           {"components",
                            {{{"kind", "Terrain"},
                              {"fields",
                               {{"size", {200, 200}},
                                {"resolution", 129},
                                {"hillHeight", 8},
                                {"hillScale", 40},
                                {"seed", 3},
                                {"flatRadius", flatRadius},
                                {"shoreWidth", 10}}}},
                             {{"kind", "TerrainCollider"}}}}});
        objects.push_back({{"template", "player_rig"}, {"name", "Player"}, {"position", {playerAt.x, 0, playerAt.z}}});
        for (const Json& o : extra) objects.push_back(o);
        const std::string path = (dir.path / "scene.json").string();
        std::ofstream(path) << Json{{"name", "RigTest"}, {"objects", objects}}.dump(1);
        std::string err;
        ASSERT_TRUE(engine->loader().LoadSceneFileNow(path, err)) << err;
        // Stand the rig on the ground wherever the terrain puts it.
        PlaceOnGround(playerAt.x, playerAt.z);
        Frames(settleFrames);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(kDt);
    }
    void Seconds(double s) { Frames(static_cast<int>(s / kDt + 0.5)); }

    // ---- Console-layer input
    void Key(const std::string& name, bool down) { engine->input().SetKey(eng::InputSource::Console, name, down); }
    void Tap(const std::string& name) {
        Key(name, true);
        Frames(1);
        Key(name, false);
        Frames(1);
    }
    void Axis(const std::string& name, float v) { engine->input().SetAxis(eng::InputSource::Console, name, v); }
    void Button(int b, bool down) { engine->input().SetButton(eng::InputSource::Console, b, down); }
    void Click(int b = 0) {
        Button(b, true);
        Frames(1);
        Button(b, false);
        Frames(1);
    }

    // ---- The rig
    eng::GameObject& player() const { return *engine->objects().FindWithTag("Player"); }
    shooter::FpsPlayer& fps() const { return *player().GetComponent<shooter::FpsPlayer>(); }
    shooter::FpsMovement& movement() const { return *player().GetComponent<shooter::FpsMovement>(); }
    shooter::MouseLook& look() const { return *player().GetComponentInChildren<shooter::MouseLook>(); }
    shooter::WeaponsManager& weapons() const { return *fps().weaponsManager(); }
    shooter::Weapon& weapon() const { return *weapons().currentWeapon(); }
    eng::GameObject& camera() const { return *engine->objects().FindWithTag("MainCamera"); }
    eng::Vec3 position() const { return player().transform().position(); }
    float GroundAt(float x, float z) const { return engine->objects().FindFirst<eng::Terrain>()->HeightAt(x, z); }
    void PlaceOnGround(float x, float z) { player().transform().SetPosition({x, GroundAt(x, z) + 0.05f, z}); }

    // Selects a weapon by its list index and waits until it is ready.
    void Equip(int index) {
        weapons().weaponOrder[static_cast<size_t>(index)]->carried = true;
        ASSERT_TRUE(weapons().SelectWeapon(index));
        Seconds(weapon().readyTime + 0.1);
    }
};

// A standing target with a capsule, as creature templates have.
inline Json TargetObject(const std::string& name, eng::Vec3 at, bool colliderOnChild = false,
                         const std::string& tag = "Enemy") {
    const Json capsule = {{"kind", "CapsuleCollider"},
                          {"fields", {{"center", {0, 0.9, 0}}, {"radius", 0.5}, {"height", 1.8}}}};
    const Json body = {{"kind", "Rigidbody"}, {"fields", {{"isKinematic", true}, {"useGravity", false}}}};
    Json o = {{"name", name}, {"tag", tag}, {"position", {at.x, at.y, at.z}}};
    o["components"] = Json::array({{{"kind", "HitCounter"}}, body});
    if (colliderOnChild) o["children"] = Json::array({{{"name", "Hull"}, {"components", Json::array({capsule})}}});
    else o["components"].push_back(capsule);
    return o;
}

}  // namespace shootertest
