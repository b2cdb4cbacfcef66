// Queries in engine types, the character controller, scene settings and the
// `ray` console command.
#include <cmath>
#include <random>
#include <string>

#include "physics_scene_fixture.h"
#include "platform/engine/terrain.h"

namespace physicstest {
namespace {

using eng::Vec3;

// Three unit boxes along +X at 5, 10 and 15; the middle one's collider is on
// a child of a kinematic Rigidbody. A trigger at 7 and a box on the Ignore
// Raycast layer at 12 sit between them.
constexpr const char* kRow = R"([
  {"name": "Near", "position": [5, 0, 0], "components": [{"kind": "BoxCollider"}]},
  {"name": "Zone", "position": [7, 0, 0], "components": [{"kind": "BoxCollider", "fields": {"isTrigger": true}}]},
  {"name": "Body", "position": [10, 0, 0], "components": [{"kind": "Rigidbody", "fields": {"isKinematic": true}}],
   "children": [{"name": "Hide", "components": [{"kind": "BoxCollider"}]}]},
  {"name": "Helper", "layer": 2, "position": [12, 0, 0], "components": [{"kind": "BoxCollider"}]},
  {"name": "Far", "layer": 8, "position": [15, 0, 0], "components": [{"kind": "BoxCollider"}]}
])";

// The unit boxes reach 0.5 to each side of their centres, so the ray from the origin enters them
// at 5 - 0.5 = 4.5, then 9.5 and 14.5. With default arguments the trigger at 7 and the Ignore
// Raycast box at 12 must not appear.
TEST_F(PhysicsSceneTest, RaycastAllWalksEveryHitNearestFirst) {
    Add(kRow);
    std::vector<eng::RaycastHit> hits;
    // The direction has length 2, yet the distances are checked in world units: a result scaled by
    // the direction's length would give 2.25 for Near instead of 4.5. The ASSERT on the count also
    // protects the indexing of hits below.
    ASSERT_EQ(physics->RaycastAll({0, 0, 0}, {2, 0, 0}, 100, hits), 3u);
    const char* objects[] = {"Near", "Hide", "Far"};
    const char* bodies[] = {"Near", "Body", "Far"};
    const float distances[] = {4.5f, 9.5f, 14.5f};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(objects[i]);
        EXPECT_EQ(hits[i].object->name(), objects[i]);
        // For a collider without a Rigidbody this is the collider's own object; for Hide it is the
        // parent that carries the Rigidbody.
        EXPECT_EQ(hits[i].rigidbodyObject->name(), bodies[i]);
        EXPECT_EQ(hits[i].collider->gameObject().name(), objects[i]);
        EXPECT_NEAR(hits[i].distance, distances[i], 1e-3f);
        EXPECT_NEAR(hits[i].point.x, distances[i], 1e-3f);
        EXPECT_NEAR(hits[i].normal.x, -1.0f, 1e-3f);
    }
    // The component pointer, unlike rigidbodyObject, is null when no Rigidbody owns the collider,
    // so callers have to test it before use.
    EXPECT_EQ(hits[1].rigidbody, &Get<eng::Rigidbody>("Body"));
    EXPECT_EQ(hits[0].rigidbody, nullptr);
}

TEST_F(PhysicsSceneTest, LayerMasksAndTriggerModesChooseWhatRaysHit) {
    Add(kRow);
    struct Row {
        uint32_t mask;
        eng::QueryTriggerMode triggers;
        std::vector<std::string> expected;
    };
    // Mask and trigger mode filter independently. All layers with Ignore brings in Helper but
    // still drops Zone, the default mask with Collide does the reverse, and a mask of 0 hits
    // nothing even when triggers count.
    const Row rows[] = {
        {eng::Physics::kDefaultRaycastLayers, eng::QueryTriggerMode::Default, {"Near", "Hide", "Far"}},
        {eng::Physics::kDefaultRaycastLayers, eng::QueryTriggerMode::Collide, {"Near", "Zone", "Hide", "Far"}},
        {eng::Physics::kAllLayers, eng::QueryTriggerMode::Ignore, {"Near", "Hide", "Helper", "Far"}},
        {eng::Physics::LayerBit(8), eng::QueryTriggerMode::Default, {"Far"}},
        {0, eng::QueryTriggerMode::Collide, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "mask " << row.mask << " triggers " << static_cast<int>(row.triggers));
        EXPECT_EQ(NamesAlong({0, 0, 0}, {1, 0, 0}, row.mask, row.triggers), row.expected);
        // The single-hit query has to agree with the front of the full walk under the same
        // filters. The ASSERT ends the test on a mismatch, so front() is never called on an empty
        // list.
        auto nearest = physics->Raycast({0, 0, 0}, {1, 0, 0}, 100, row.mask, row.triggers);
        ASSERT_EQ(nearest.has_value(), !row.expected.empty());
        if (nearest) {
            EXPECT_EQ(nearest->object->name(), row.expected.front());
        }
    }
    // Changed only after the loop, because the rows with Default expect triggers to be skipped.
    // Now Zone joins Near, Hide and Far, which makes 4.
    physics->SetQueriesHitTriggers(true);
    EXPECT_EQ(NamesAlong({0, 0, 0}, {1, 0, 0}).size(), 4u) << "Default follows the service setting";
}

// Both slabs are 1 thick along Z, so their near faces lie at 4.5 for Glass and 9.5 for Wall.
TEST_F(PhysicsSceneTest, SphereCastAndLinecastStopAtTheFirstWall) {
    Add(R"([
      {"name": "Glass", "layer": 4, "position": [0, 1, 5], "components": [{"kind": "BoxCollider", "fields": {"size": [6, 4, 1]}}]},
      {"name": "Wall", "position": [0, 1, 10], "components": [{"kind": "BoxCollider", "fields": {"size": [6, 4, 1]}}]}
    ])");
    // Clearing bit 4 leaves the rest of the default mask as it was, so the casts go through Glass
    // and nothing else changes.
    const uint32_t notGlass = eng::Physics::kDefaultRaycastLayers & ~eng::Physics::LayerBit(4);
    auto hit = physics->SphereCast({1, 1, 0}, 0.3f, {0, 0, 1}, 20, notGlass);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Wall");
    // A sphere cast's distance is how far the centre travels before the surface touches: 9.5 - 0.3
    // = 9.2. The contact point lies on the wall itself, at 9.5.
    EXPECT_NEAR(hit->distance, 9.5f - 0.3f, 1e-3f);
    EXPECT_NEAR(hit->point.z, 9.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
    // A reach of 9.0 is less than the 9.2 needed: the sphere's front ends at 9.3, still 0.2 short
    // of the face.
    EXPECT_FALSE(physics->SphereCast({1, 1, 0}, 0.3f, {0, 0, 1}, 9.0f, notGlass)) << "the wall is out of reach";
    EXPECT_EQ(physics->SphereCast({1, 1, 0}, 0.3f, {0, 0, 1}, 20)->object->name(), "Glass");

    // Linecast takes two end points rather than a direction and a length, so its reach is the
    // segment itself; the one ending at z = 9 stops 0.5 before the wall.
    auto line = physics->Linecast({0, 1, 0}, {0, 1, 20}, notGlass);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->object->name(), "Wall");
    EXPECT_FALSE(physics->Linecast({0, 1, 0}, {0, 1, 9}, notGlass));
    // The front reaches the same service.
    EXPECT_EQ(eng::Physics::Linecast(*engine, {0, 1, 0}, {0, 1, 20})->object->name(), "Glass");
}

// No engine step runs between the changes and the rays, so each switch has to take effect at once
// and not at the next physics step.
TEST_F(PhysicsSceneTest, DeactivatingOrDisablingRemovesAColliderFromQueriesUntilRestored) {
    Add(R"([{"name": "Rock", "position": [0, 0, 5], "components": [{"kind": "SphereCollider"}]}])");
    auto rockAhead = [&] {
        auto hit = physics->Raycast({0, 0, 0}, {0, 0, 1}, 50);
        return hit && hit->object->name() == "Rock";
    };
    auto& collider = Get<eng::SphereCollider>("Rock");
    EXPECT_TRUE(rockAhead());
    Obj("Rock").SetActive(false);
    EXPECT_FALSE(rockAhead());
    // The component outlives its removal from the physics world: the reference taken earlier stays
    // usable, and isInWorld tells the two states apart.
    EXPECT_FALSE(collider.isInWorld());
    Obj("Rock").SetActive(true);
    EXPECT_TRUE(rockAhead());
    // This time the object stays active and only the component is switched off, a separate path to
    // the same result.
    collider.SetEnabled(false);
    EXPECT_FALSE(rockAhead());
    collider.SetEnabled(true);
    EXPECT_TRUE(rockAhead());
}

TEST_F(PhysicsSceneTest, CollidersTakeTheObjectsScaleAndAMovedPropIsFoundWhereItWent) {
    Add(R"([{"name": "Crate", "position": [0, 0, 10], "scale": [2, 2, 2],
             "components": [{"kind": "BoxCollider", "fields": {"center": [0, 0, -0.5]}}]}])");
    // The scale applies to the collider's centre as well as its size: the offset of -0.5 becomes
    // -1, and the half size of 0.5 becomes 1.
    EXPECT_NEAR(physics->Raycast({0, 0, 0}, {0, 0, 1})->distance, 8.0f, 1e-3f);  // 10 - 1 - 1
    // Bounds are in world space with the scale included: the centre is 10 - 1 = 9 and the extents
    // are half sizes, 0.5 * 2 = 1.
    const eng::Bounds b = Get<eng::BoxCollider>("Crate").bounds();
    EXPECT_NEAR(b.center.z, 9.0f, 1e-4f);
    EXPECT_NEAR(b.extents.x, 1.0f, 1e-4f);
    Obj("Crate").transform().SetPosition({0, 0, 20});
    Obj("Crate").transform().SetLocalScale({1, 1, 1});
    // Position and scale were changed without an engine step in between, so the sync is the point
    // at which the ray below is entitled to see both.
    physics->SyncTransforms();
    EXPECT_NEAR(physics->Raycast({0, 0, 0}, {0, 0, 1})->distance, 19.0f, 1e-3f);  // 20 - 0.5 - 0.5
}

TEST_F(PhysicsSceneTest, BadShapesAreReportedOnceAndBuiltWhenFixed) {
    Add(R"([{"name": "Flat", "components": [{"kind": "BoxCollider", "fields": {"size": [1, 0, 1]}}]},
            {"name": "Bare", "components": [{"kind": "TerrainCollider"}]}])");
    // Time runs on after the load so that a complaint repeated on later steps would push the count
    // above 1.
    Seconds(0.1);
    EXPECT_EQ(engine->log().CountOf(
                  "BoxCollider on 'Flat' has no body: size (times the object's scale) must be above 0 on every axis"),
              1u);
    EXPECT_TRUE(
        engine->log().Contains("TerrainCollider on 'Bare' has no body: needs a Terrain component on the same object"));
    // The field is written directly with no rebuild call; a single step has to notice the new size
    // and build the body.
    Get<eng::BoxCollider>("Flat").size = {1, 1, 1};
    engine->Step(kStep);
    EXPECT_TRUE(Get<eng::BoxCollider>("Flat").isInWorld());
}

// ---- Character controller ---------------------------------------------------------

constexpr const char* kPlayerOnHills = R"([
  {"name": "Ground", "components": [
     {"kind": "Terrain", "fields": {"size": [80, 80], "resolution": 41, "hillHeight": 5, "hillScale": 20,
                                    "flatRadius": 0, "shoreWidth": 0}},
     {"kind": "TerrainCollider"}]},
  {"name": "Player", "tag": "Player", "components": [
     {"kind": "CharacterController", "fields": {"radius": 0.4, "height": 1.8, "center": [0, 0.9, 0],
                                                "stepOffset": 0.4, "slopeLimit": 50}}]}
])";

// What the player rig does each frame: its own gravity into motion.y.
struct Walker {
    eng::CharacterController& cc;
    // Kept between calls, in units per second; it grows more negative while falling and returns to
    // 0 on landing.
    float verticalSpeed = 0;
    // Move takes a displacement, not a speed, hence the final multiplication by dt. At 1/60 s the
    // first call adds 9.81 / 60 = 0.16 units/s downwards, which moves the capsule about 0.003
    // units.
    eng::CollisionFlags Step(Vec3 horizontalSpeed, float dt) {
        verticalSpeed -= 9.81f * dt;
        eng::CollisionFlags f = cc.Move((horizontalSpeed + Vec3{0, verticalSpeed, 0}) * dt);
        // Without this reset the fall speed would keep growing on the ground, to about 98 units/s
        // after 10 s, and the walker would shoot down at the first ledge. Gravity is added again
        // before the next Move, so the capsule keeps pressing on the floor and Below can be
        // reported again.
        if (HasFlag(f, eng::CollisionFlags::Below)) verticalSpeed = 0;
        return f;
    }
};

TEST_F(PhysicsSceneTest, CharacterWalksOverTerrainWithoutFallingThrough) {
    Add(kPlayerOnHills);
    auto& terrain = Get<eng::Terrain>("Ground");
    auto& cc = Get<eng::CharacterController>("Player");
    // The capsule's centre is at 0.9, half its height of 1.8, so the object's origin is at the
    // feet. Starting 1 unit above the surface keeps the capsule clear of the ground at first.
    Obj("Player").transform().SetPosition({-30, terrain.HeightAt(-30, 0) + 1, 0});
    Walker walker{cc};
    float lowestGap = 1e9f;
    int groundedFrames = 0;
    for (int i = 0; i < 600; ++i) {  // 10 s at 6 units/s: most of the way across
        walker.Step({6, 0, 0}, 1.0f / 60);
        engine->Step(1.0 / 60);
        Vec3 p = Obj("Player").transform().position();
        // The first 61 frames are left out while the capsule drops from its starting height, a
        // fall of about 0.45 s over level ground. That leaves 539 frames to measure, of which more
        // than 450 must be grounded; the rest allows for short hops over crests.
        if (i > 60) {
            // The gap is measured straight below the feet and only its minimum is kept, so a
            // single frame of sinking is enough to fail the test.
            lowestGap = std::min(lowestGap, p.y - terrain.HeightAt(p.x, p.z));
            groundedFrames += cc.isGrounded();
        }
    }
    const Vec3 end = Obj("Player").transform().position();
    // An unhindered walk covers 60 units and ends at x = 30, so 20 leaves room for speed lost on
    // slopes.
    EXPECT_GT(end.x, 20.0f) << "the hills did not stop the walk";
    EXPECT_GT(lowestGap, -0.15f) << "the feet sank into the ground";
    EXPECT_GT(groundedFrames, 450);
    EXPECT_NEAR(cc.velocity().x, 6.0f, 1.5f);
}

TEST_F(PhysicsSceneTest, CharacterIsStoppedByAWallAndTeleportsWithItsObject) {
    Add(R"([
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"kind": "BoxCollider", "fields": {"size": [60, 1, 60]}}]},
      {"name": "Wall", "position": [5, 1, 0], "components": [{"kind": "BoxCollider", "fields": {"size": [1, 2, 10]}}]},
      {"name": "Player", "components": [{"kind": "CharacterController", "fields": {"radius": 0.5, "center": [0, 1, 0]}}]}
    ])");
    auto& cc = Get<eng::CharacterController>("Player");
    Walker walker{cc};
    eng::CollisionFlags last = eng::CollisionFlags::None;
    // Two seconds at 5 units/s would carry the player 10 units, while the wall stops it after 4;
    // the remaining frames keep pushing against it.
    for (int i = 0; i < 120; ++i) {
        last = walker.Step({5, 0, 0}, 1.0f / 60);
        engine->Step(1.0 / 60);
    }
    Vec3 p = Obj("Player").transform().position();
    // The wall's near face is at 5 - 0.5 = 4.5, and the capsule's axis stays one radius further
    // back, at 4.0.
    EXPECT_NEAR(p.x, 4.5f - 0.5f, 0.05f) << "the capsule stops at the wall's face";
    EXPECT_NEAR(p.y, 0.0f, 0.05f);
    // Both flags come from the same last Move, which pushed into the wall and down onto the floor
    // at once.
    EXPECT_TRUE(HasFlag(last, eng::CollisionFlags::Sides));
    EXPECT_TRUE(HasFlag(last, eng::CollisionFlags::Below));

    // Past the wall by placement: the capsule goes too, and walks on from there.
    Obj("Player").transform().SetPosition({10, 0, 0});
    // No engine step follows the placement, so this Move itself has to start from x = 10; starting
    // from the old capsule position would leave the player at the wall.
    last = walker.Step({5, 0, 0}, 1.0f / 60);
    p = Obj("Player").transform().position();
    EXPECT_NEAR(p.x, 10.0f + 5.0f / 60, 0.01f);
    EXPECT_FALSE(HasFlag(last, eng::CollisionFlags::Sides));
    // A ray straight down the capsule's axis shows that the collider moved along with the
    // transform: its top is at y = 2, above a floor at 0.
    auto hit = physics->Raycast({p.x, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Player");
    EXPECT_NEAR(hit->point.y, 2.0f, 0.02f);
}

TEST_F(PhysicsSceneTest, CharacterEntersTriggersAndPassesIgnoredColliders) {
    Add(R"([
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"kind": "BoxCollider", "fields": {"size": [60, 1, 60]}}]},
      {"name": "Npc", "position": [3, 1, 0], "components": [{"kind": "CapsuleCollider"}, {"kind": "Probe"}]},
      {"name": "Sensor", "position": [8, 1, 0], "components": [
         {"kind": "SphereCollider", "fields": {"radius": 1, "isTrigger": true}}, {"kind": "Probe"}]},
      {"name": "Player", "components": [{"kind": "CharacterController", "fields": {"center": [0, 1, 0]}}, {"kind": "Probe"}]}
    ])");
    // The Npc stands at x = 3, right in the player's path, so the exemption must be in place
    // before the walk starts.
    physics->IgnoreCollision(Get<eng::CapsuleCollider>("Npc"), Get<eng::CharacterController>("Player"));
    Walker walker{Get<eng::CharacterController>("Player")};
    for (int i = 0; i < 120; ++i) {
        walker.Step({5, 0, 0}, 1.0f / 60);
        engine->Step(1.0 / 60);
    }
    EXPECT_GT(Obj("Player").transform().position().x, 9.5f) << "walked through the NPC";
    // The walk crosses the sensor, which spans x = 7 to 9, over many frames, yet each side must
    // get exactly one enter event.
    EXPECT_EQ(Count("Sensor:TriggerEnter:Player"), 1u);
    EXPECT_EQ(Count("Player:TriggerEnter:Sensor"), 1u);
}

// ---- Scene settings ------------------------------------------------------------------

TEST_F(PhysicsSceneTest, SceneSettingsSetGravityAndIgnoredLayerPairs) {
    std::string err;
    ASSERT_TRUE(engine->loader().LoadSceneFileNow(std::string(PRIMEVAL_TEST_DATA) + "/physics/layered_drop.json", err))
        << err;
    EXPECT_NEAR(physics->gravity().y, -20.0f, 1e-4f);
    EXPECT_TRUE(physics->IsLayerCollisionIgnored(8, 9));
    // Ignoring a pair of different layers must not affect collisions within one of them.
    EXPECT_FALSE(physics->IsLayerCollisionIgnored(8, 8));
    // At 20 units/s² a free fall covers up to 22.5 units in 1.5 s, ample time for Ghost to drop
    // below -2 while Landing comes to rest.
    Seconds(1.5);
    EXPECT_NEAR(Obj("Landing").transform().position().y, 0.5f, 0.05f);
    EXPECT_LT(Obj("Ghost").transform().position().y, -2.0f);
    // The next scene starts from the defaults again.
    ASSERT_TRUE(engine->loader().LoadSceneFileNow(std::string(PRIMEVAL_TEST_DATA) + "/physics/plain.json", err)) << err;
    EXPECT_NEAR(physics->gravity().y, -9.81f, 1e-4f);
    EXPECT_FALSE(physics->IsLayerCollisionIgnored(8, 9));
}

TEST_F(PhysicsSceneTest, BadPhysicsSettingsStopTheLoadNamingTheKey) {
    struct Row {
        const char* file;
        const char* error;
    };
    for (Row row :
         {Row{"unknown_key.json", "settings.physics: unknown field 'gravityScale'"},
          Row{"bad_layer_pair.json", "settings.physics: ignoreLayers: [1]: expected [a, b] with layers 0..31"}}) {
        // Declared inside the loop so that text left by one file cannot satisfy the checks for the
        // next.
        std::string err;
        EXPECT_FALSE(engine->loader().LoadSceneFileNow(std::string(PRIMEVAL_TEST_DATA) + "/physics/" + row.file, err));
        EXPECT_NE(err.find(row.error), std::string::npos) << err;
        EXPECT_NE(err.find(row.file), std::string::npos) << err;
    }
}

TEST_F(PhysicsSceneTest, IsRayBlockedAnswersAsAWalkOverEveryHit) {
    // A row of creatures (a kinematic root with capsule and box parts, one
    // part a trigger) among walls, a prop on the Ignore Raycast layer and a
    // ground slab; rays between random points, each ignoring one or two
    // trees, must be blocked exactly when a walk over all their hits finds a
    // collider on neither tree.
    std::string objects = R"([{"name": "Ground", "position": [0, -0.5, 0],
                               "components": [{"kind": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
                              {"name": "Wall", "position": [2, 1, 3],
                               "components": [{"kind": "BoxCollider", "fields": {"size": [4, 2, 0.3]}}]},
                              {"name": "Helper", "layer": 2, "position": [-3, 1, -2],
                               "components": [{"kind": "SphereCollider", "fields": {"radius": 0.8}}]})";
    for (int i = 0; i < 8; ++i) {
        // The creatures stand 2 units apart from x = -7 to 7, alternating between z = -1 and 1.5,
        // and each is turned 40 degrees more than the one before, so rays meet their parts at
        // varied angles.
        const float x = -7.0f + 2.0f * static_cast<float>(i), z = (i % 2) ? 1.5f : -1.0f;
        objects += R"(,{"name": "Creature)" + std::to_string(i) + R"(", "position": [)" + std::to_string(x) + ", 0, " +
                   std::to_string(z) + R"(], "rotation": [0, )" + std::to_string(40 * i) + R"(, 0],
             "components": [{"kind": "Rigidbody", "fields": {"isKinematic": true}}],
             "children": [
               {"name": "Body", "position": [0, 1, 0], "rotation": [90, 0, 0],
                "components": [{"kind": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.4}}]},
               {"name": "Head", "position": [0, 1.4, 0.8],
                "components": [{"kind": "BoxCollider", "fields": {"size": [0.25, 0.2, 0.4]}}]},
               {"name": "Sense", "position": [0, 1, 0],
                "components": [{"kind": "SphereCollider", "fields": {"radius": 1.5, "isTrigger": true}}]}]})";
    }
    objects += "]";
    Add(objects.c_str());
    Seconds(0.1);
    // The null entry means that nothing is ignored in that slot, so null arguments are drawn at
    // random along with the real trees.
    std::vector<const eng::Transform*> trees{nullptr, &Obj("Wall").transform(), &Obj("Ground").transform()};
    for (int i = 0; i < 8; ++i) trees.push_back(&Obj(("Creature" + std::to_string(i)).c_str()).transform());

    // A fixed seed repeats the same rays on each run, so the index traced on a failure can be
    // reproduced.
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> x(-9, 9), y(-0.2f, 2.5f), z(-3, 4);
    // The upper bound of this distribution is inclusive, hence the - 1.
    std::uniform_int_distribution<size_t> pick(0, trees.size() - 1);
    const eng::QueryTriggerMode modes[] = {eng::QueryTriggerMode::Default, eng::QueryTriggerMode::Collide};
    const uint32_t masks[] = {eng::Physics::kDefaultRaycastLayers, eng::Physics::kAllLayers};
    std::vector<eng::RaycastHit> hits;
    int blocked = 0, clear = 0;
    for (int i = 0; i < 400; ++i) {
        // Braces evaluate their initialisers from left to right, which keeps the order of the
        // random draws defined; function call arguments would not guarantee that.
        const eng::Vec3 from{x(rng), y(rng), z(rng)}, to{x(rng), y(rng), z(rng)};
        const float range = eng::Length(to - from);
        // The two picks are independent, so both may name the same tree or both be null.
        const eng::Transform* a = trees[pick(rng)];
        const eng::Transform* b = trees[pick(rng)];
        // The mode flips on each ray and the mask on every second one, so four consecutive rays
        // cover all four combinations.
        const eng::QueryTriggerMode mode = modes[i % 2];
        const uint32_t mask = masks[(i / 2) % 2];
        // The vector is reused for all rays, so the expected value relies on this call replacing
        // the hits of the previous ray.
        physics->RaycastAll(from, to - from, range, hits, mask, mode);
        // The reference answer starts as not blocked, which is also right when the ray hits
        // nothing. A single hit outside both trees turns it true, and a null tree excludes no hit.
        bool expected = false;
        for (const eng::RaycastHit& h : hits)
            expected |= !(a && h.object->transform().IsChildOf(*a)) && !(b && h.object->transform().IsChildOf(*b));
        SCOPED_TRACE(i);
        EXPECT_EQ(physics->IsRayBlocked(from, to - from, range, a, b, mask, mode), expected);
        (expected ? blocked : clear) += 1;
    }
    // Agreement would prove little if nearly all rays had the same outcome, so each outcome must
    // occur more than 100 times in the 400.
    EXPECT_GT(blocked, 100);
    EXPECT_GT(clear, 100);
    EXPECT_FALSE(physics->IsRayBlocked({0, 1, 0}, {0, 0, 0}, 10, nullptr, nullptr)) << "no direction";
    // This ray would meet the ground's top at y = 0 after 1 unit; only the empty mask keeps it
    // clear.
    EXPECT_FALSE(physics->IsRayBlocked({0, 1, 0}, {0, -1, 0}, 10, nullptr, nullptr, 0)) << "no layers";
}

// ---- Console -----------------------------------------------------------------------------

TEST_F(PhysicsSceneTest, RayCommandListsEveryHitInOrder) {
    Add(kRow);
    const eng::ConsoleHandler* ray = nullptr;
    for (const auto& [name, handler] : engine->consoleCommands())
        if (name == "ray") ray = &handler;
    ASSERT_NE(ray, nullptr);

    eng::Json out = eng::Json::object();
    // The arguments are the origin, the direction and then the optional length. Near at 4.5 and
    // Hide at 9.5 are within 12, while Far begins at 14.5.
    ASSERT_TRUE((*ray)({"0", "0", "0", "1", "0", "0", "12"}, "", out)) << out.dump();
    ASSERT_EQ(out["hits"].size(), 2u) << "LENGTH 12 stops short of Far";
    // This reference points into out, so it must not be used after out is reassigned below.
    const eng::Json& first = out["hits"][0];
    EXPECT_EQ(first["object"], "Near");
    EXPECT_EQ(first["id"], Obj("Near").serial());
    EXPECT_NEAR(first["distance"].get<double>(), 4.5, 1e-3);
    EXPECT_NEAR(first["point"][0].get<double>(), 4.5, 1e-3);
    EXPECT_NEAR(first["normal"][0].get<double>(), -1.0, 1e-3);
    // A collider without a Rigidbody reports an explicit null here, while Hide reports the name of
    // its parent body.
    EXPECT_TRUE(first["rigidbody"].is_null());
    EXPECT_EQ(out["hits"][1]["object"], "Hide");
    EXPECT_EQ(out["hits"][1]["rigidbody"], "Body");

    out = eng::Json::object();
    // The optional eighth argument is the layer mask. Helper joins Near, Hide and Far, but the
    // trigger Zone stays out because the mask does not change the trigger mode.
    ASSERT_TRUE((*ray)({"0", "0", "0", "1", "0", "0", "100", "-1"}, "", out));
    EXPECT_EQ(out["hits"].size(), 4u) << "mask -1 takes the Ignore Raycast layer too";

    // The three cases are a direction with a component missing, a coordinate that is not a number
    // and a mask that is not a number. Each must make the handler return false and leave a message
    // in out.
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"0", "0", "0", "1", "0"}, std::vector<std::string>{"0", "0", "x", "1", "0", "0"},
          std::vector<std::string>{"0", "0", "0", "1", "0", "0", "5", "layers"}}) {
        out = eng::Json::object();
        EXPECT_FALSE((*ray)(bad, "", out));
        EXPECT_TRUE(out["error"].is_string());
    }
}

}  // namespace
}  // namespace physicstest
