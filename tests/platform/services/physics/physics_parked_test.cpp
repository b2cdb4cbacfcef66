// Kinematic solid bodies (creatures moved by navigation) kept out of Bullet's
// pair search: queries, triggers, pushes and the character capsule must see
// them as if they were in it, at rest and after they moved.
#include <random>

#include "physics_test_util.h"

namespace eng::physics {
namespace {

using testing::ExpectNear;
using testing::PhysicsFixture;
using Parked = PhysicsFixture;

BodyId AddCapsule(PhysicsWorld& world, Vec3 position, Motion motion = Motion::Kinematic, int layer = 8) {
    BodyDesc d;
    d.shape = CapsuleShape{0.5f, 2.0f};
    d.motion = motion;
    d.position = position;
    d.layer = layer;
    return world.CreateBody(d);
}

TEST_F(Parked, CreatureOutOfThePairSearchIsHitByRaysAndSphereCastsAtRestAndAfterMoving) {
    AddBox({0, -0.5f, 0}, {50, 0.5f, 50});
    const BodyId creature = AddCapsule(world, {0, 1, 0});
    ASSERT_TRUE(creature);
    Run(0.1f);
    EXPECT_EQ(world.PairSearchBodyCount(), 1u) << "only the ground is in Bullet's pair search";

    struct Place {
        const char* name;
        Vec3 at;
        bool stepFirst;  // queried after a step, or between the move and the step
    };
    const Place places[] = {
        {"at rest", {0, 1, 0}, true},
        {"moved a little, before the step", {0.4f, 1, 0.1f}, false},
        {"moved across many cells, before the step", {-23, 1, 17}, false},
        {"after the step", {-23, 1, 17}, true},
        {"on a cell edge", {2, 1, -2}, true},
    };
    std::vector<RayHit> hits;
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        world.SetTransform(creature, p.at, {});
        if (p.stepFirst) world.Step(PhysicsWorld::kFixedStep);
        // From the side: hits the capsule's flank.
        auto side = world.Raycast(p.at + Vec3{-10, 0, 0}, {1, 0, 0}, 20);
        ASSERT_TRUE(side);
        EXPECT_EQ(side->body, creature);
        EXPECT_NEAR(side->distance, 9.5f, 1e-3f);
        ExpectNear(side->normal, {-1, 0, 0}, 1e-3f);
        // From above, a long ray: the capsule's top, then the ground.
        ASSERT_EQ(world.RaycastAll(p.at + Vec3{0, 50, 0}, {0, -1, 0}, 1000, hits), 2u);
        EXPECT_EQ(hits[0].body, creature);
        EXPECT_NEAR(hits[0].distance, 49.0f, 1e-3f);
        // A sphere passing beside it, near enough to graze.
        auto sweep = world.SphereCast(p.at + Vec3{0.6f, 0, -10}, 0.3f, {0, 0, 1}, 20);
        ASSERT_TRUE(sweep);
        EXPECT_EQ(sweep->body, creature);
        EXPECT_FALSE(world.SphereCast(p.at + Vec3{1.0f, 0, -10}, 0.3f, {0, 0, 1}, 20)) << "passes clear";
        EXPECT_FALSE(world.Raycast(p.at + Vec3{-10, 0, 0}, {1, 0, 0}, 20, ~LayerBit(8))) << "layer mask";
        EXPECT_EQ(world.PairSearchBodyCount(), 1u);
    }
}

TEST_F(Parked, TriggersSeeACreatureEnterAndLeaveAndDynamicBodiesAreStillPushed) {
    AddBox({0, -0.5f, 0}, {50, 0.5f, 50});
    const BodyId zone = AddBox({10, 1, 0}, {2, 1, 2}, Motion::Static, kDefaultLayer, true);
    const BodyId crate = AddBox({-5, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    const BodyId creature = AddCapsule(world, {0, 1, 0});
    Run(0.5f);
    std::vector<PhysicsEvent> drained;
    world.DrainEvents(drained);

    // Walk through the trigger at 3 units per second, 0.06 per step.
    int enters = 0, exits = 0;
    bool insideWhenEntered = false;
    for (int i = 0; i < 400; ++i) {
        const float x = 0.06f * static_cast<float>(i);
        world.SetTransform(creature, {x, 1, 0}, {});
        world.Step(PhysicsWorld::kFixedStep);
        enters += CountEvents(PhysicsEventType::TriggerEnter, zone, creature);
        if (enters == 1 && !insideWhenEntered) insideWhenEntered = x > 7 && x < 8.6f;
        exits += CountEvents(PhysicsEventType::TriggerExit, zone, creature);
        world.DrainEvents(drained);
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(insideWhenEntered) << "enters where the capsule meets the zone's side (x = 7.5)";

    // Teleported into the trigger and out again between two steps each.
    world.SetTransform(creature, {10, 1, 0}, {});
    world.Step(PhysicsWorld::kFixedStep);
    EXPECT_EQ(CountEvents(PhysicsEventType::TriggerEnter, zone, creature), 1);
    world.DrainEvents(drained);
    world.SetTransform(creature, {30, 1, 30}, {});
    world.Step(PhysicsWorld::kFixedStep);
    EXPECT_EQ(CountEvents(PhysicsEventType::TriggerExit, zone, creature), 1);
    world.DrainEvents(drained);

    // Walking into the resting crate shoves it along, with contact events.
    world.SetTransform(creature, {-9, 1, 0}, {});
    Run(0.2f);
    world.DrainEvents(drained);
    int begins = 0;
    for (int i = 0; i < 60; ++i) {
        world.SetTransform(creature, {-9 + 0.06f * static_cast<float>(i), 1, 0}, {});
        world.Step(PhysicsWorld::kFixedStep);
        begins += CountEvents(PhysicsEventType::ContactBegin, crate, creature);
        world.DrainEvents(drained);
    }
    EXPECT_GE(begins, 1);
    EXPECT_GT(world.GetTransform(crate).position.x, -5.0f + 0.3f);
    // Far from it again, the creature leaves the pair search.
    world.SetTransform(creature, {30, 1, -30}, {});
    Run(0.1f);
    EXPECT_EQ(world.PairSearchBodyCount(), 3u) << "ground, zone and crate";
}

TEST_F(Parked, CharacterIsBlockedByACreatureItWalksInto) {
    AddBox({0, -0.5f, 0}, {50, 0.5f, 50});
    CharacterDesc d;
    d.position = {0, 1, 0};
    const BodyId player = world.CreateCharacter(d);
    ASSERT_TRUE(player);
    const BodyId creature = AddCapsule(world, {0, 1, 3});
    Run(0.1f);
    world.SetTransform(creature, {0, 1, 4}, {});  // moved since the last step
    for (int i = 0; i < 60; ++i) world.MoveCharacter(player, {0, 0, 0.1f}, PhysicsWorld::kFixedStep);
    const Vec3 at = world.GetCharacterPosition(player);
    EXPECT_LT(at.z, 4 - 0.5f - d.radius + 0.05f);
    EXPECT_GT(at.z, 4 - 0.5f - d.radius - 0.1f);

    // Moved onto the player, it is pushed out of the creature first.
    world.SetTransform(creature, at + Vec3{0, 0, 0.6f}, {});
    world.MoveCharacter(player, {}, PhysicsWorld::kFixedStep);
    const Vec3 after = world.GetCharacterPosition(player);
    EXPECT_GT(Length(after - (at + Vec3{0, 0, 0.6f})), 0.5f + d.radius - 0.05f);
}

// Many small creatures spread over many cells, on and off cell edges: every
// ray and sphere cast gives what a check of every sphere gives.
TEST_F(Parked, QueriesOverACrowdMatchACheckOfEveryCreature) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> along(-40, 40), up(0, 3), unit(-1, 1);
    struct Creature {
        BodyId id;
        Vec3 centre;
    };
    std::vector<Creature> crowd;
    constexpr float kRadius = 0.4f;
    for (int i = 0; i < 300; ++i) {
        BodyDesc d;
        d.shape = SphereShape{kRadius};
        d.motion = Motion::Kinematic;
        d.position = {along(rng), up(rng), along(rng)};
        crowd.push_back({world.CreateBody(d), d.position});
    }
    // A large one too (listed apart from the cells).
    BodyDesc big;
    big.shape = SphereShape{6};
    big.motion = Motion::Kinematic;
    big.position = {30, 0, -30};
    crowd.push_back({world.CreateBody(big), big.position});
    Run(0.04f);
    EXPECT_EQ(world.PairSearchBodyCount(), 0u);

    auto radiusOf = [&](size_t i) { return i + 1 == crowd.size() ? 6.0f : kRadius; };
    // The nearest entry of a sphere of `reach` moving from o along unit d, up to `length`.
    auto expectNearest = [&](Vec3 o, Vec3 d, float length, float castRadius) {
        float best = length;
        BodyId bestId;
        for (size_t i = 0; i < crowd.size(); ++i) {
            const float r = radiusOf(i) + castRadius;
            const Vec3 m = o - crowd[i].centre;
            const float b = Dot(m, d), c = Dot(m, m) - r * r;
            if (c <= 0) continue;  // starts inside: not hit
            const float disc = b * b - c;
            if (disc < 0) continue;
            const float t = -b - std::sqrt(disc);
            if (t >= 0 && t < best) {
                best = t;
                bestId = crowd[i].id;
            }
        }
        return std::make_pair(bestId, best);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as created" : "after everyone moved");
        for (int q = 0; q < 200; ++q) {
            const Vec3 o{along(rng) * 1.2f, up(rng), along(rng) * 1.2f};
            Vec3 d = Normalize(Vec3{unit(rng), unit(rng) * 0.1f, unit(rng)});
            const float length = q % 4 == 0 ? 1000.0f : 30.0f;
            const auto [id, distance] = expectNearest(o, d, length, 0);
            auto ray = world.Raycast(o, d, length);
            ASSERT_EQ(ray.has_value(), static_cast<bool>(id)) << "ray " << q;
            if (ray) {
                EXPECT_EQ(ray->body, id) << "ray " << q;
                EXPECT_NEAR(ray->distance, distance, 1e-3f);
            }
            const auto [sid, sdistance] = expectNearest(o, d, length, 0.5f);
            auto sweep = world.SphereCast(o, 0.5f, d, length);
            ASSERT_EQ(sweep.has_value(), static_cast<bool>(sid)) << "sphere " << q;
            if (sweep) {
                EXPECT_EQ(sweep->body, sid) << "sphere " << q;
                EXPECT_NEAR(sweep->distance, sdistance, 2e-3f);
            }
        }
        for (Creature& c : crowd) {
            c.centre += Vec3{unit(rng) * 5, 0, unit(rng) * 5};
            world.SetTransform(c.id, c.centre, {});
        }
        if (round == 0) world.Step(PhysicsWorld::kFixedStep);
    }
}

}  // namespace
}  // namespace eng::physics
