// Bodies bound to scene objects: falling and resting, kinematic switches,
// contact and trigger notifications, ignored pairs.
#include "physics_scene_fixture.h"

#include "platform/engine/terrain.h"

namespace physicstest {
namespace {

using eng::Vec3;

constexpr const char* kGroundBox = R"([
  {"name": "Ground", "position": [0, -0.5, 0],
   "components": [{"kind": "BoxCollider", "fields": {"size": [20, 1, 20]}}, {"kind": "Probe"}]}
])";

// Flat in the middle (flatRadius), hilly further out, lifted to y = 2 and
// off the origin so the grid's corner placement matters.
constexpr const char* kGroundTerrain = R"([
  {"name": "Ground", "position": [100, 2, 50],
   "components": [
     {"kind": "Terrain", "fields": {"size": [60, 60], "resolution": 31, "hillHeight": 6, "flatRadius": 8,
                                    "shoreWidth": 0}},
     {"kind": "TerrainCollider"}, {"kind": "Probe"}]}
])";

struct DropCase {
    const char* name;
    const char* ground;
    Vec3 dropAt;
    float restY;  // the box's centre at rest: ground top + half its height
};

class DroppedBoxTest : public PhysicsSceneTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedBoxTest, ComesToRestOnTheGroundAndStops) {
    Add(GetParam().ground);
    Add(R"([{"name": "Crate", "components": [
              {"kind": "Rigidbody", "fields": {"mass": 20}}, {"kind": "BoxCollider"}, {"kind": "Probe"}]}])");
    Obj("Crate").transform().SetPosition(GetParam().dropAt);
    Seconds(3);
    Vec3 p = Obj("Crate").transform().position();
    EXPECT_NEAR(p.y, GetParam().restY, 0.03f);
    EXPECT_NEAR(p.x, GetParam().dropAt.x, 0.05f);
    EXPECT_NEAR(p.z, GetParam().dropAt.z, 0.05f);
    EXPECT_LT(Length(Get<eng::Rigidbody>("Crate").velocity()), 0.05f);
    // One landing, reported to both sides, and no bouncing in and out.
    EXPECT_EQ(Count("Crate:CollisionEnter:Ground"), 1u);
    EXPECT_EQ(Count("Ground:CollisionEnter:Crate"), 1u);
    EXPECT_EQ(Count("Crate:CollisionExit:Ground"), 0u);
    EXPECT_LT(Get<Probe>("Crate").last.relativeVelocity.y, -3.0f) << "the crate hit the ground falling";
}

INSTANTIATE_TEST_SUITE_P(Grounds, DroppedBoxTest,
                         ::testing::Values(DropCase{"Box", kGroundBox, {1, 5, -2}, 0.5f},
                                           DropCase{"Terrain", kGroundTerrain, {101, 6, 48}, 2.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsSceneTest, KinematicAndGravitySwitchesDecideWhetherABodyFalls) {
    struct Row {
        bool isKinematic, useGravity, falls;
    };
    for (Row row : {Row{true, true, false}, Row{false, false, false}, Row{false, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "isKinematic " << row.isKinematic << " useGravity " << row.useGravity);
        Add(R"([{"name": "Body", "position": [0, 10, 0],
                 "components": [{"kind": "Rigidbody"}, {"kind": "SphereCollider"}]}])");
        auto& rb = Get<eng::Rigidbody>("Body");
        rb.isKinematic = row.isKinematic;
        rb.useGravity = row.useGravity;
        Seconds(1);
        EXPECT_EQ(Obj("Body").transform().position().y < 9.0f, row.falls) << Obj("Body").transform().position().y;
        engine->objects().Destroy(Obj("Body"));
        engine->Step(kStep);
    }
}

TEST_F(PhysicsSceneTest, ClearingKinematicLetsTheObjectFallAndSettingItEveryFrameHoldsIt) {
    Add(R"([{"name": "Raptor", "position": [0, 10, 0],
             "components": [{"kind": "Rigidbody", "fields": {"isKinematic": true}}, {"kind": "CapsuleCollider"}]}])");
    auto& rb = Get<eng::Rigidbody>("Raptor");
    Seconds(1);
    EXPECT_FLOAT_EQ(Obj("Raptor").transform().position().y, 10.0f);
    rb.SetKinematic(false);
    Seconds(0.5);
    const float fallen = Obj("Raptor").transform().position().y;
    EXPECT_LT(fallen, 9.0f);
    // A dying creature asks for kinematic on every frame: it stops where it is.
    for (int i = 0; i < 30; ++i) {
        rb.SetKinematic(true);
        engine->Step(kStep);
    }
    EXPECT_NEAR(Obj("Raptor").transform().position().y, fallen, 0.2f);
    // And it follows its object from then on.
    Obj("Raptor").transform().SetPosition({3, 4, 5});
    Seconds(0.2);
    auto hit = physics->Raycast({3, 20, 5}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &Obj("Raptor"));
    EXPECT_NEAR(hit->point.y, 5.0f, 0.01f);  // capsule top: 4 + height / 2
}

TEST_F(PhysicsSceneTest, PlacingADynamicBodyFromOutsideTeleportsIt) {
    Add(kGroundBox);
    Add(R"([{"name": "Crate", "position": [0, 0.5, 0],
             "components": [{"kind": "Rigidbody"}, {"kind": "BoxCollider"}]}])");
    Seconds(0.5);
    Obj("Crate").transform().SetPosition({5, 3, 5});
    engine->Step(kStep);
    EXPECT_NEAR(Obj("Crate").transform().position().x, 5.0f, 0.01f);
    Seconds(2);
    EXPECT_NEAR(Obj("Crate").transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(Obj("Crate").transform().position().z, 5.0f, 0.05f);
}

TEST_F(PhysicsSceneTest, ChildCollidersMoveWithTheirRigidbodyAndNeverHitIt) {
    Add(kGroundBox);
    Add(R"([{"name": "Deer", "position": [0, 4, 0],
             "components": [{"kind": "Rigidbody"}, {"kind": "BoxCollider", "fields": {"size": [1, 1, 2]}}],
             "children": [{"name": "Head", "position": [0, 0.5, 1.2],
                           "components": [{"kind": "SphereCollider", "fields": {"radius": 0.3}}]}]}])");
    Seconds(3);
    EXPECT_NEAR(Obj("Deer").transform().position().y, 0.5f, 0.05f)
        << "the head (overlapping the body) must not push it";
    auto hit = physics->Raycast({0, 10, 1.2f}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &Obj("Deer/Head"));
    EXPECT_EQ(hit->rigidbodyObject, &Obj("Deer"));
    EXPECT_EQ(hit->collider->attachedRigidbody(), &Get<eng::Rigidbody>("Deer"));
    EXPECT_NEAR(hit->point.y, 0.5f + 0.5f + 0.3f, 0.05f);
}

// A creature as the templates build it: a kinematic Rigidbody on the root and
// hit volumes on its children, which ride on the root's placement.
constexpr const char* kRaptor = R"([
  {"name": "Raptor", "layer": 8,
   "components": [{"kind": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false}}, {"kind": "Probe"}],
   "children": [
     {"name": "head", "layer": 8, "position": [0, 1.4, 0.8],
      "components": [{"kind": "BoxCollider", "fields": {"size": [0.2, 0.2, 0.4]}}]},
     {"name": "tail", "layer": 8, "position": [0, 1, -1.5],
      "components": [{"kind": "SphereCollider", "fields": {"radius": 0.2}}]}]}
])";

TEST_F(PhysicsSceneTest, HitVolumesAreFoundWhereTheirCreatureAndTheirBonesPutThem) {
    Add(kRaptor);
    engine->Step(kStep);
    // The top of whatever a ray straight down at (x, z) meets first.
    auto topAt = [&](float x, float z, const char* expected) -> float {
        auto hit = physics->Raycast({x, 10, z}, {0, -1, 0});
        if (!hit) return -1;
        EXPECT_EQ(hit->object->name(), expected);
        EXPECT_EQ(hit->rigidbodyObject, &Obj("Raptor"));
        return hit->point.y;
    };
    EXPECT_NEAR(topAt(0, 0.8f, "head"), 1.5f, 1e-3f);

    // The creature turns to face +X and walks: the world keeps the last
    // step's placement until the next step (or a sync).
    eng::Transform& root = Obj("Raptor").transform();
    root.SetPosition({10, 0, 0});
    root.SetRotation(eng::Quat::Euler(0, 90, 0));
    EXPECT_NEAR(topAt(0, 0.8f, "head"), 1.5f, 1e-3f) << "still where the last step left it";
    physics->SyncTransforms();
    EXPECT_EQ(topAt(0, 0.8f, "head"), -1.0f);
    EXPECT_NEAR(topAt(10.8f, 0, "head"), 1.5f, 1e-3f);
    EXPECT_NEAR(topAt(8.5f, 0, "tail"), 1.2f, 1e-3f);

    // Bones posed (as BoneColliders does, by the volume's local placement)
    // while the root moves on, in the same frame.
    Obj("Raptor/head").transform().SetLocalPosition({0, 1.6f, 0.8f});
    root.SetPosition({12, 0, 0});
    engine->Step(kStep);
    EXPECT_NEAR(topAt(12.8f, 0, "head"), 1.7f, 1e-3f);
    EXPECT_NEAR(topAt(10.5f, 0, "tail"), 1.2f, 1e-3f);

    // A volume put on Ignore Raycast is skipped by default queries at once;
    // an edit of its size in place reaches the world by the next step.
    Obj("Raptor/head").SetLayer(eng::Physics::kIgnoreRaycastLayer);
    engine->Step(kStep);
    EXPECT_FALSE(physics->Raycast({12.8f, 10, 0}, {0, -1, 0}));
    Obj("Raptor/head").SetLayer(8);
    Get<eng::BoxCollider>("Raptor/head").size = {0.2f, 0.6f, 0.4f};
    engine->Step(kStep);
    EXPECT_NEAR(topAt(12.8f, 0, "head"), 1.9f, 1e-3f);

    // Taken out from under the creature, a volume is a body of its own that
    // follows its new parent.
    Add(R"([{"name": "Pole", "position": [-10, 0, 0]}])");
    Obj("Raptor/head").transform().SetParent(&Obj("Pole").transform(), false);
    engine->Step(kStep);
    Obj("Pole").transform().SetPosition({-20, 0, 0});
    root.SetPosition({30, 0, 0});
    engine->Step(kStep);
    auto hit = physics->Raycast({-20, 10, 0.8f}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "head");
    EXPECT_EQ(hit->rigidbody, nullptr);
    EXPECT_NEAR(hit->point.y, 1.9f, 1e-3f);
    EXPECT_NEAR(topAt(28.5f, 0, "tail"), 1.2f, 1e-3f);
}

TEST_F(PhysicsSceneTest, ATriggerSeesTheOneHitVolumeThatReachesIt) {
    Add(kRaptor);
    Add(R"([{"name": "Zone", "position": [0, 1, -5],
             "components": [{"kind": "BoxCollider", "fields": {"size": [2, 2, 2], "isTrigger": true}},
                            {"kind": "Probe"}]}])");
    // The tail's far side is at the root's z - 1.7, the zone's near face at -4.
    const std::vector<std::string> enter{"Zone:TriggerEnter:tail", "Raptor:TriggerEnter:Zone"};
    const std::vector<std::string> exit{"Zone:TriggerExit:tail", "Raptor:TriggerExit:Zone"};
    struct Place {
        float z;
        const std::vector<std::string>* calls;
    };
    const std::vector<std::string> none;
    for (const Place p : {Place{-2.2f, &none}, Place{-2.35f, &enter}, Place{-2.3f, &none}, Place{-2.2f, &exit},
                          Place{-2.36f, &enter}}) {
        SCOPED_TRACE(p.z);
        Calls().clear();
        Obj("Raptor").transform().SetPosition({0, 0, p.z});
        engine->Step(kStep);
        engine->Step(kStep);
        EXPECT_EQ(Calls(), *p.calls);
    }
}

TEST_F(PhysicsSceneTest, TriggerReportsEnterAndExitOnceToEverySide) {
    // The zone is static; the ball is a kinematic Rigidbody whose collider is
    // on a child, so its notifications also reach the Rigidbody's object.
    Add(R"([
      {"name": "Zone", "components": [
        {"kind": "BoxCollider", "fields": {"size": [4, 4, 4], "isTrigger": true}}, {"kind": "Probe"}]},
      {"name": "Ball", "position": [-10, 0, 0],
       "components": [{"kind": "Rigidbody", "fields": {"isKinematic": true}}, {"kind": "Probe"}],
       "children": [{"name": "Shape", "components": [{"kind": "SphereCollider"}, {"kind": "Probe"}]}]}
    ])");
    auto walk = [&](float fromX, float toX) {
        for (float x = fromX; fromX < toX ? x <= toX : x >= toX; x += (fromX < toX ? 0.25f : -0.25f)) {
            Obj("Ball").transform().SetPosition({x, 0, 0});
            engine->Step(kStep);
        }
    };
    walk(-10, 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Zone:TriggerEnter:Shape", "Shape:TriggerEnter:Zone",
                                                 "Ball:TriggerEnter:Zone"}));
    // Nudging the zone rebuilds its body (a static prop turns kinematic when
    // it first moves); the overlap goes on and must not be entered again.
    Obj("Zone").transform().SetPosition({0.1f, 0, 0});
    Seconds(0.2);
    EXPECT_EQ(Calls().size(), 3u);
    Calls().clear();
    walk(0, 10);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"Zone:TriggerExit:Shape", "Shape:TriggerExit:Zone", "Ball:TriggerExit:Zone"}));
}

TEST_F(PhysicsSceneTest, DisabledComponentsAndRemovedCollidersGetNoNotifications) {
    Add(kGroundBox);
    Add(R"([{"name": "Crate", "position": [0, 3, 0],
             "components": [{"kind": "Rigidbody"}, {"kind": "BoxCollider"}, {"kind": "Probe"}]}])");
    Get<Probe>("Ground").SetEnabled(false);
    Seconds(2);
    EXPECT_EQ(Count("Crate:CollisionEnter:Ground"), 1u);
    EXPECT_EQ(Count("Ground:CollisionEnter:Crate"), 0u);
    // Removing the crate's collider ends the contact silently; no exit reaches anyone.
    Get<eng::BoxCollider>("Crate").SetEnabled(false);
    Seconds(0.5);
    EXPECT_EQ(Count("Crate:CollisionExit:Ground"), 0u);
}

TEST_F(PhysicsSceneTest, IgnoredCollidersPassThroughEachOtherEvenAfterARebuild) {
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ignored" : "colliding");
        Add(R"([{"name": "Shelf", "position": [0, 2, 0],
                 "components": [{"kind": "BoxCollider", "fields": {"size": [4, 0.2, 4]}}]},
                {"name": "Crate", "position": [0, 4, 0],
                 "components": [{"kind": "Rigidbody"}, {"kind": "BoxCollider"}]}])");
        physics->IgnoreCollision(Get<eng::BoxCollider>("Shelf"), Get<eng::BoxCollider>("Crate"), ignore);
        EXPECT_EQ(physics->IsCollisionIgnored(Get<eng::BoxCollider>("Shelf"), Get<eng::BoxCollider>("Crate")), ignore);
        engine->Step(kStep);
        Obj("Shelf").transform().SetPosition({0, 2.01f, 0});  // rebuilt as kinematic
        Seconds(1.5);
        const float y = Obj("Crate").transform().position().y;
        if (ignore) {
            EXPECT_LT(y, 0.0f);
        } else {
            EXPECT_NEAR(y, 2.61f, 0.05f);
        }
        engine->objects().Destroy(Obj("Shelf"));
        engine->objects().Destroy(Obj("Crate"));
        engine->Step(kStep);
    }
}

TEST_F(PhysicsSceneTest, LayersFollowTheirObjectsAndTheLayerMatrix) {
    Add(kGroundBox);
    Add(R"([{"name": "Crate", "position": [0, 3, 0],
             "components": [{"kind": "Rigidbody"}, {"kind": "BoxCollider"}]}])");
    Obj("Crate").SetLayer(9);
    physics->IgnoreLayerCollision(0, 9);
    engine->Step(kStep);
    EXPECT_EQ(NamesAlong({0, 10, 0}, {0, -1, 0}, eng::Physics::LayerBit(9)), (std::vector<std::string>{"Crate"}));
    EXPECT_EQ(NamesAlong({0, 10, 0}, {0, -1, 0}, eng::Physics::LayerBit(0)), (std::vector<std::string>{"Ground"}));
    Seconds(1.5);
    EXPECT_LT(Obj("Crate").transform().position().y, -1.0f) << "layers 0 and 9 do not collide";
}

TEST_F(PhysicsSceneTest, TerrainColliderFollowsTerrainRebuilds) {
    Add(kGroundTerrain);
    auto& terrain = Get<eng::Terrain>("Ground");
    auto groundAt = [&](float x, float z) {
        auto hit = physics->Raycast({x, 100, z}, {0, -1, 0});
        return hit ? hit->point.y : -1000.0f;
    };
    // Grid nodes (every 2 units from the corner at x 70, z 20) are exact.
    EXPECT_NEAR(groundAt(76, 24), terrain.HeightAt(76, 24), 1e-3f);
    terrain.hillHeight = 20;
    terrain.seed = 3;
    terrain.Rebuild();
    physics->SyncTransforms();
    EXPECT_NEAR(groundAt(76, 24), terrain.HeightAt(76, 24), 1e-3f);
    EXPECT_NEAR(groundAt(123, 61), terrain.HeightAt(123, 61), 0.3f);
}

}  // namespace
}  // namespace physicstest
