// Kinematic solid bodies (creatures moved by navigation) kept out of Bullet's
// pair search: queries, triggers, pushes and the character capsule must see
// them as if they were in it, at rest and after they moved.
#include <algorithm>
#include <cmath>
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

    auto radiusOf = [&](size_t i) { return i + 1 == crowd.size() ? 6.0 : static_cast<double>(kRadius); };
    // The nearest entry of a sphere of `castRadius` moving from o along unit
    // d, up to `length`, in double precision. `clear` turns false when a
    // sphere the path only grazes (within 2 mm) could be the answer, where
    // single-precision physics may rightly go either way.
    struct Expected {
        BodyId id;
        double distance = 0;
        bool clear = true;
    };
    auto expectNearest = [&](Vec3 o, Vec3 d, double length, double castRadius) {
        Expected e;
        e.distance = length;
        for (size_t i = 0; i < crowd.size(); ++i) {
            const double r = radiusOf(i) + castRadius;
            const double mx = o.x - crowd[i].centre.x, my = o.y - crowd[i].centre.y, mz = o.z - crowd[i].centre.z;
            const double b = mx * d.x + my * d.y + mz * d.z;
            const double m2 = mx * mx + my * my + mz * mz;
            const double closest = std::sqrt(std::max(0.0, m2 - b * b));
            const bool grazing = std::fabs(closest - r) < 2e-3 || std::fabs(std::sqrt(m2) - r) < 2e-3;
            const double c = m2 - r * r;
            if (c <= 0 && !grazing) continue;  // starts inside: not hit
            const double disc = b * b - c;
            if (disc < 0 && !grazing) continue;
            const double t = -b - std::sqrt(std::max(0.0, disc));
            if (t < -2e-3 || t >= e.distance) continue;
            if (grazing) {
                e.clear = false;
                continue;
            }
            e.id = crowd[i].id;
            e.distance = t;
        }
        return e;
    };
    int checked = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as created" : "after everyone moved");
        for (int q = 0; q < 200; ++q) {
            const Vec3 o{along(rng) * 1.2f, up(rng), along(rng) * 1.2f};
            Vec3 d = Normalize(Vec3{unit(rng), unit(rng) * 0.1f, unit(rng)});
            const float length = q % 4 == 0 ? 1000.0f : 30.0f;
            const Expected ray = expectNearest(o, d, length, 0);
            if (ray.clear) {
                ++checked;
                auto hit = world.Raycast(o, d, length);
                ASSERT_EQ(hit.has_value(), static_cast<bool>(ray.id)) << "ray " << q;
                if (hit) {
                    EXPECT_EQ(hit->body, ray.id) << "ray " << q;
                    EXPECT_NEAR(hit->distance, ray.distance, 1e-2);
                }
            }
            const Expected sphere = expectNearest(o, d, length, 0.5);
            if (sphere.clear) {
                ++checked;
                auto hit = world.SphereCast(o, 0.5f, d, length);
                ASSERT_EQ(hit.has_value(), static_cast<bool>(sphere.id)) << "sphere " << q;
                if (hit) {
                    EXPECT_EQ(hit->body, sphere.id) << "sphere " << q;
                    EXPECT_NEAR(hit->distance, sphere.distance, 1e-2);
                }
            }
        }
        for (Creature& c : crowd) {
            c.centre += Vec3{unit(rng) * 5, 0, unit(rng) * 5};
            world.SetTransform(c.id, c.centre, {});
        }
        if (round == 0) world.Step(PhysicsWorld::kFixedStep);
    }
    EXPECT_GT(checked, 700) << "few paths only graze a sphere";
}

// Creatures whose hit volumes ride on a group (one placement per creature)
// against the same creatures with every volume placed body by body: every
// query, trigger event and push must come out the same.
class GroupedCrowd : public ::testing::Test {
protected:
    struct Volume {
        Vec3 offset;  // from the root, in the root's frame
        Quat turn;
        Shape shape;
    };
    struct Creature {
        Vec3 position;
        Quat rotation;
        GroupId group;
        std::vector<BodyId> grouped, lone;  // per volume, in each world
        std::vector<Vec3> offsets;
        std::vector<Quat> turns;
    };

    PhysicsWorld grouped, lone;
    std::vector<Creature> crowd;
    std::vector<Volume> volumes{
        {{0, 1, 0}, Quat::Euler(90, 0, 0), CapsuleShape{0.3f, 1.2f}},
        {{0, 1.4f, 0.8f}, {}, BoxShape{{0.12f, 0.1f, 0.2f}}},
        {{0, 1, -0.9f}, Quat::Euler(-80, 0, 0), CapsuleShape{0.15f, 0.7f}},
        {{0.2f, 0.4f, 0.1f}, {}, SphereShape{0.12f}},
    };

    static Pose Compose(Vec3 position, Quat rotation, Vec3 offset, Quat turn) {
        return {position + rotation * offset, rotation * turn};
    }

    // In both worlds: the same static, trigger and dynamic bodies.
    std::pair<BodyId, BodyId> AddBoth(BodyDesc d) { return {grouped.CreateBody(d), lone.CreateBody(d)}; }

    void AddCreature(Vec3 position, Quat rotation, uint64_t tag) {
        Creature c{position, rotation, grouped.CreateGroup(position, rotation), {}, {}, {}, {}};
        for (size_t v = 0; v < volumes.size(); ++v) {
            const Pose p = Compose(position, rotation, volumes[v].offset, volumes[v].turn);
            BodyDesc d;
            d.shape = volumes[v].shape;
            d.motion = Motion::Kinematic;
            d.position = p.position;
            d.rotation = p.rotation;
            d.layer = 8;
            d.userData = tag * 16 + v;
            const BodyId g = grouped.CreateBody(d);
            EXPECT_TRUE(grouped.JoinGroup(g, c.group));
            c.grouped.push_back(g);
            c.lone.push_back(lone.CreateBody(d));
            c.offsets.push_back(volumes[v].offset);
            c.turns.push_back(volumes[v].turn);
        }
        crowd.push_back(std::move(c));
    }

    void Place(Creature& c, Vec3 position, Quat rotation) {
        c.position = position;
        c.rotation = rotation;
        grouped.SetGroupPose(c.group, position, rotation);
        for (size_t v = 0; v < c.lone.size(); ++v) {
            const Pose p = Compose(position, rotation, c.offsets[v], c.turns[v]);
            lone.SetTransform(c.lone[v], p.position, p.rotation);
        }
    }

    // A volume moved within its creature (a bone posed).
    void PoseBone(Creature& c, size_t v, Vec3 offset, Quat turn) {
        c.offsets[v] = offset;
        c.turns[v] = turn;
        const physics::Pose p = Compose(c.position, c.rotation, offset, turn);
        // By its offset from the root, or by its world pose: the same place.
        if (v % 2) grouped.SetGroupOffset(c.grouped[v], offset, turn);
        else grouped.SetTransform(c.grouped[v], p.position, p.rotation);
        lone.SetTransform(c.lone[v], p.position, p.rotation);
    }

    void Step() {
        grouped.Step(PhysicsWorld::kFixedStep);
        lone.Step(PhysicsWorld::kFixedStep);
    }

    static std::vector<uint64_t> EventTags(const std::vector<PhysicsEvent>& events) {
        std::vector<uint64_t> tags;
        for (const PhysicsEvent& e : events)
            tags.push_back(static_cast<uint64_t>(e.type) << 56 | std::min(e.userDataA, e.userDataB) << 28 |
                           std::max(e.userDataA, e.userDataB));
        std::sort(tags.begin(), tags.end());
        return tags;
    }
};

TEST_F(GroupedCrowd, AnswersEveryQueryEventAndPushLikeVolumesPlacedOneByOne) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> along(-20, 20), unit(-1, 1), turn(0, 360);
    {
        BodyDesc ground;
        ground.shape = BoxShape{{40, 0.5f, 40}};
        ground.position = {0, -0.5f, 0};
        ground.userData = 1;
        AddBoth(ground);
        BodyDesc zone;
        zone.shape = BoxShape{{3, 1, 3}};
        zone.position = {4, 1, 4};
        zone.isTrigger = true;
        zone.userData = 2;
        AddBoth(zone);
    }
    BodyDesc crateDesc;
    crateDesc.shape = BoxShape{{0.3f, 0.3f, 0.3f}};
    crateDesc.motion = Motion::Dynamic;
    crateDesc.position = {-4, 0.3f, 0};
    crateDesc.userData = 3;
    const auto [crateG, crateL] = AddBoth(crateDesc);
    for (int i = 0; i < 60; ++i) AddCreature({along(rng), 0, along(rng)}, Quat::Euler(0, turn(rng), 0), 100 + i);
    // Two walkers: one through the trigger zone, one charging into the crate
    // (fast enough to reach it in the step it comes near: the push then
    // comes from where its volumes stood the step before).
    AddCreature({4, 0, -6}, {}, 98);
    AddCreature({-8, 0, 0}, Quat::Euler(0, 90, 0), 99);
    EXPECT_EQ(grouped.PairSearchBodyCount(), 3u) << "the volumes stay out of the pair search";

    auto sameHits = [&](const std::vector<RayHit>& a, const std::vector<RayHit>& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].userData, b[i].userData) << what << " hit " << i;
            EXPECT_NEAR(a[i].distance, b[i].distance, 1e-3f) << what << " hit " << i;
        }
    };
    auto compareQueries = [&](int count) {
        std::vector<RayHit> a, b;
        for (int q = 0; q < count; ++q) {
            const Vec3 o{along(rng), 0.2f + 2 * std::fabs(unit(rng)), along(rng)};
            const Vec3 d{unit(rng), unit(rng) * 0.2f, unit(rng)};
            grouped.RaycastAll(o, d, 60, a, kAllLayers);
            lone.RaycastAll(o, d, 60, b, kAllLayers);
            sameHits(a, b, "ray");
            auto sa = grouped.SphereCast(o, 0.3f, d, 60, kAllLayers);
            auto sb = lone.SphereCast(o, 0.3f, d, 60, kAllLayers);
            ASSERT_EQ(sa.has_value(), sb.has_value()) << "sphere " << q;
            if (sa) {
                EXPECT_EQ(sa->userData, sb->userData) << "sphere " << q;
                EXPECT_NEAR(sa->distance, sb->distance, 1e-3f);
            }
        }
    };

    compareQueries(100);
    std::vector<PhysicsEvent> ea, eb;
    size_t triggerEvents = 0;
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE(step);
        // Everyone wanders; the walkers walk; a few bones are posed.
        for (size_t i = 0; i + 2 < crowd.size(); ++i) {
            Creature& c = crowd[i];
            Place(c, c.position + Vec3{unit(rng), 0, unit(rng)} * 0.08f, c.rotation * Quat::Euler(0, unit(rng) * 4, 0));
        }
        Creature& walker = crowd[crowd.size() - 2];
        Place(walker, walker.position + Vec3{0, 0, 0.07f}, walker.rotation);
        Creature& pusher = crowd.back();
        Place(pusher, pusher.position + Vec3{0.6f, 0, 0}, pusher.rotation);
        for (size_t i = 0; i < 4; ++i) {
            Creature& c = crowd[(static_cast<size_t>(step) * 7 + i) % crowd.size()];
            const size_t v = (static_cast<size_t>(step) + i) % volumes.size();
            PoseBone(c, v, volumes[v].offset + Vec3{unit(rng), unit(rng), unit(rng)} * 0.2f,
                     volumes[v].turn * Quat::Euler(unit(rng) * 20, 0, unit(rng) * 20));
        }
        // Queries between the moves and the step, then the step.
        if (step % 20 == 0) compareQueries(20);
        Step();
        grouped.DrainEvents(ea);
        lone.DrainEvents(eb);
        EXPECT_EQ(EventTags(ea), EventTags(eb));
        for (const PhysicsEvent& e : ea) triggerEvents += e.userDataA == 2 || e.userDataB == 2;
        const Pose ca = grouped.GetTransform(crateG), cb = lone.GetTransform(crateL);
        ASSERT_NEAR(ca.position.x, cb.position.x, 1e-3f);
        ASSERT_NEAR(ca.position.z, cb.position.z, 1e-3f);
        ExpectNear(grouped.GetLinearVelocity(crateG), lone.GetLinearVelocity(crateL), 1e-2f);
        const Creature& looked = crowd[static_cast<size_t>(step) % crowd.size()];
        for (size_t v = 0; v < looked.grouped.size(); ++v)
            ExpectNear(grouped.GetTransform(looked.grouped[v]).position, lone.GetTransform(looked.lone[v]).position,
                       1e-4f);
    }
    compareQueries(100);
    EXPECT_GT(triggerEvents, 0u) << "the walker went through the zone";
    EXPECT_GT(grouped.GetTransform(crateG).position.x, -3.0f) << "the pusher moved the crate";
}

TEST_F(GroupedCrowd, AVolumeMadeATriggerOrRemovedLeavesItsGroupAndTheGroupStillAnswers) {
    AddCreature({0, 0, 0}, {}, 1);
    Creature& c = crowd[0];
    Place(c, {10, 0, 0}, Quat::Euler(0, 90, 0));
    // The head (volume 1) becomes a trigger: it is no longer a solid body
    // riding on the group, and stays where it was.
    grouped.SetTrigger(c.grouped[1], true);
    Place(c, {20, 0, 0}, Quat::Euler(0, 90, 0));
    const Pose head = grouped.GetTransform(c.grouped[1]);
    ExpectNear(head.position, Compose({10, 0, 0}, Quat::Euler(0, 90, 0), volumes[1].offset, {}).position, 1e-4f);
    EXPECT_FALSE(grouped.Raycast(head.position + Vec3{0, 5, 0}, {0, -1, 0}, 10, kAllLayers))
        << "a trigger is not hit by a query that ignores triggers";
    // The body's capsule still answers at the group's new place.
    const Vec3 body = Compose({20, 0, 0}, Quat::Euler(0, 90, 0), volumes[0].offset, {}).position;
    auto hit = grouped.Raycast(body + Vec3{0, 5, 0}, {0, -1, 0}, 10, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, c.grouped[0]);
    // Removing a member, then the group: the others are bodies of their own
    // where they last were.
    grouped.RemoveBody(c.grouped[0]);
    EXPECT_FALSE(grouped.Raycast(body + Vec3{0, 5, 0}, {0, -1, 0}, 10, kAllLayers));
    grouped.RemoveGroup(c.group);
    EXPECT_FALSE(grouped.HasGroup(c.group));
    const Vec3 tail = Compose({20, 0, 0}, Quat::Euler(0, 90, 0), volumes[2].offset, volumes[2].turn).position;
    hit = grouped.Raycast(tail + Vec3{0, 5, 0}, {0, -1, 0}, 10, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, c.grouped[2]);
    grouped.SetTransform(c.grouped[2], {0, 5, 0}, {});
    hit = grouped.Raycast({0, 10, 0}, {0, -1, 0}, 20, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, c.grouped[2]) << "moves on its own after its group is gone";
}

}  // namespace
}  // namespace eng::physics
