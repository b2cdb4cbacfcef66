/*
 * Drives a character capsule through a physics world and checks where it ends up: on flat ground,
 * slopes, ledges and walls, under a ceiling, and against other bodies. A test adds its scenery,
 * creates the character, then alternates a character move with a world step, and reads the last
 * move's result or the world's own state. Most tests share the fixture's world and description;
 * the slope and ledge tests build a new world for each case so that one run can't affect the next.
 */
#include "platform/services/physics/physics_test_util.h"

using namespace eng;
using namespace eng::physics;
using namespace eng::physics::testing;

namespace {

constexpr float kDt = PhysicsWorld::kFixedStep;

class Character : public PhysicsFixture {
protected:
    CharacterDesc desc;  // radius 0.4, height 1.8, step 0.35, max slope 45

    // Passes the fixture's current `desc` on, so a test that changes a field must do so before
    // calling this. The position is the capsule's centre, not its feet.
    BodyId Spawn(Vec3 centre) {
        desc.position = centre;
        BodyId id = world.CreateCharacter(desc);
        EXPECT_TRUE(id);
        return id;
    }

    // Walks at `velocity` (horizontal, units/s) for `seconds`, stepping the
    // world like the engine does; `each` sees every move's result.
    CharacterMoveResult Walk(BodyId id, Vec3 velocity, float seconds,
                             const std::function<void(const CharacterMoveResult&)>& each = {}) {
        CharacterMoveResult r;
        // Rounds rather than truncates, since a quotient a hair under a whole number would lose a
        // step.
        int steps = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < steps; ++i) {
            r = world.MoveCharacter(id, velocity * kDt, kDt);
            if (each) each(r);
            world.Step(kDt);
        }
        // The result of the last move, taken before the final world step. If the time rounds to no
        // steps it is a default result.
        return r;
    }

    // Half the height below the centre: a centre at y = 0.9 with height 1.8 puts the feet at 0.
    float Feet(const CharacterMoveResult& r) const { return r.position.y - desc.height / 2; }
};

TEST_F(Character, FallsAndStandsOnFlatGround) {
    AddBox({0, -0.5f, 0}, {20, 0.5f, 20});
    BodyId player = Spawn({0, 5, 0});
    // No horizontal motion, so only gravity acts. The feet start 4.1 above the floor and need
    // about 0.9 s to land, which leaves a second to settle.
    CharacterMoveResult r = Walk(player, {}, 2);
    EXPECT_TRUE(r.isGrounded);
    EXPECT_NEAR(Feet(r), 0, desc.skinWidth + 0.01f);
    ExpectNear(r.groundNormal, {0, 1, 0}, 1e-3f);
    // Landing has to clear the fall speed exactly; a remainder would carry over into the next
    // fall.
    EXPECT_EQ(world.GetCharacterVerticalVelocity(player), 0);
    EXPECT_TRUE(world.IsCharacterGrounded(player));
}

TEST_F(Character, WalksOverSlopedTerrainOnItsSurfaceAndStopsAtAWall) {
    // Rises 0.3 per unit in X (about 17 degrees) and gently in Z, so a
    // flipped grid would put the surface elsewhere.
    auto height = [](float x, float z) { return 0.3f * x + 0.05f * z; };
    const Vec3 origin{-5, 0, -5};
    AddTerrain(origin, MakeTerrain(41, 41, 40, 40, height));
    // The height function takes grid coordinates, so the origin is subtracted first: world (0, 3)
    // is grid (5, 8), where the surface is 1.5 + 0.4 = 1.9.
    auto ground = [&](Vec3 p) { return origin.y + height(p.x - origin.x, p.z - origin.z); };
    // A wall across the path at x = 25 (its face at 24.5).
    AddBox({25, 10, 5}, {0.5f, 20, 20});

    BodyId player = Spawn({0, ground({0, 0, 3}) + 2, 3});
    Walk(player, {}, 0.5f);  // settle
    ASSERT_TRUE(world.IsCharacterGrounded(player));

    // Along the fall line, then across it.
    float worst = 0;
    int airborne = 0;
    // Covers at most 24 units in x, which ends just short of the wall: the capsule's side would
    // reach the face at x = 24.1.
    CharacterMoveResult r = Walk(player, {4, 0, 0.5f}, 6, [&](const CharacterMoveResult& m) {
        if (!m.isGrounded) ++airborne;
        // Largest gap in either direction, so sinking in counts as much as floating. At this slope
        // 1 / cos is about 1.045, and the rounded bottom accounts for 0.4 x 0.045 = 0.018 of it.
        worst = std::max(worst, std::abs(Feet(m) - ground(m.position)));
    });
    EXPECT_EQ(airborne, 0);
    // On a slope the capsule's rounded bottom touches uphill of its centre;
    // it may ride up to r (1 / cos - 1) plus the skin above the centre sample.
    EXPECT_LT(worst, 0.08f);

    // Blocked at the wall, grounded, pressed against it.
    r = Walk(player, {4, 0, 0}, 3);
    EXPECT_NEAR(r.position.x, 24.5f - desc.radius - desc.skinWidth, 0.03f);
    EXPECT_TRUE(r.hitSides);
    EXPECT_TRUE(r.isGrounded);
    EXPECT_LT(std::abs(Feet(r) - ground(r.position)), 0.1f);

    // Sliding along the wall still works.
    float z = r.position.z;
    // The wall cancels the x part only; the z part alone would cover 3 units in this second.
    r = Walk(player, {4, 0, 3}, 1);
    EXPECT_GT(r.position.z, z + 2.5f);
    EXPECT_LT(r.position.x, 24.5f - desc.radius);
}

TEST_F(Character, ClimbsGentleSlopesButNotSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    // The cases lie on both sides of the 45 degree limit.
    for (Case c : {Case{30, true}, Case{40, true}, Case{60, false}, Case{75, false}}) {
        SCOPED_TRACE(c.degrees);
        PhysicsWorld fresh;
        const float rise = std::tan(c.degrees * kDeg2Rad);
        // A ramp starting at x = 2, on a fine enough grid to be a plane.
        BodyDesc ramp;
        // Flat up to x = 2, so the character starts on level ground and meets the slope while
        // walking.
        ramp.shape = MakeTerrain(81, 5, 20, 8, [&](float x, float) { return std::max(0.0f, x - 2) * rise; });
        ramp.position = {0, 0, -4};
        fresh.CreateBody(ramp);
        CharacterDesc d;
        d.position = {0.5f, d.height / 2 + 0.01f, 0};
        BodyId player = fresh.CreateCharacter(d);
        CharacterMoveResult r;
        for (int i = 0; i < 150; ++i) {
            r = fresh.MoveCharacter(player, Vec3{3, 0, 0} * kDt, kDt);
            fresh.Step(kDt);
        }
        float climbed = r.position.y - d.height / 2;
        if (c.climbs) {
            EXPECT_GT(climbed, 2.0f);
        } else {
            // A step up may still lift it onto the foot of the ramp, so the bound is 0.35 + 0.1
            // rather than zero.
            EXPECT_LT(climbed, d.stepHeight + 0.1f);
        }
    }
}

TEST_F(Character, StepsOntoLedgesNoHigherThanTheStepHeight) {
    struct Case {
        float ledge;
        bool climbs;
    };
    // The step height of 0.35 falls between the last two ledges.
    for (Case c : {Case{0.2f, true}, Case{0.3f, true}, Case{0.5f, false}}) {
        SCOPED_TRACE(c.ledge);
        PhysicsWorld fresh;
        BodyDesc floor;
        floor.shape = BoxShape{{20, 0.5f, 20}};
        floor.position = {0, -0.5f, 0};
        fresh.CreateBody(floor);
        BodyDesc ledge;
        // Half extents: a 0.3 ledge gets 0.15, and its centre at 0.15 puts the bottom on the floor
        // and the top at 0.3.
        ledge.shape = BoxShape{{5, c.ledge / 2, 5}};
        ledge.position = {8, c.ledge / 2, 0};  // face at x = 3
        fresh.CreateBody(ledge);
        CharacterDesc d;
        d.position = {0, d.height / 2 + 0.01f, 0};
        BodyId player = fresh.CreateCharacter(d);
        CharacterMoveResult r;
        for (int i = 0; i < 100; ++i) {
            r = fresh.MoveCharacter(player, Vec3{3, 0, 0} * kDt, kDt);
            fresh.Step(kDt);
        }
        EXPECT_TRUE(r.isGrounded);
        if (c.climbs) {
            EXPECT_GT(r.position.x, 5);
            EXPECT_NEAR(r.position.y - d.height / 2, c.ledge, 0.03f);
        } else {
            EXPECT_NEAR(r.position.x, 3 - d.radius - d.skinWidth, 0.03f);
        }
    }
}

TEST_F(Character, JumpsOnTheCallersVelocityAndLandsAgain) {
    AddBox({0, -0.5f, 0}, {20, 0.5f, 20});
    BodyId player = Spawn({0, desc.height / 2 + 0.01f, 0});
    Walk(player, {}, 0.2f);
    ASSERT_TRUE(world.IsCharacterGrounded(player));
    world.SetCharacterVerticalVelocity(player, 5);
    float apex = 0;
    int airborneSteps = 0;
    CharacterMoveResult r = Walk(player, {}, 1.5f, [&](const CharacterMoveResult& m) {
        apex = std::max(apex, Feet(m));
        if (!m.isGrounded) ++airborneSteps;
    });
    // v^2 / 2g = 1.27; the first step already adds gravity.
    EXPECT_NEAR(apex, 25.0f / (2 * 9.81f), 0.1f);
    // Time up and down again is 2v / g, about 1.02 s.
    EXPECT_NEAR(airborneSteps * kDt, 2 * 5 / 9.81f, 0.06f);
    EXPECT_TRUE(r.isGrounded);
    EXPECT_NEAR(Feet(r), 0, 0.03f);
}

TEST_F(Character, CeilingStopsAJump) {
    AddBox({0, -0.5f, 0}, {20, 0.5f, 20});
    AddBox({0, 2.5f, 0}, {5, 0.25f, 5});  // underside at 2.25
    BodyId player = Spawn({0, desc.height / 2 + 0.01f, 0});
    Walk(player, {}, 0.1f);
    // Unhindered, this jump would rise 36 / 19.62 = 1.83, but the head has only about 0.45 of
    // room.
    world.SetCharacterVerticalVelocity(player, 6);
    bool bumped = false;
    float top = 0;
    Walk(player, {}, 1, [&](const CharacterMoveResult& m) {
        bumped = bumped || m.hitAbove;
        top = std::max(top, m.position.y + desc.height / 2);
    });
    EXPECT_TRUE(bumped);
    EXPECT_LE(top, 2.25f);
    EXPECT_TRUE(world.IsCharacterGrounded(player));
}

TEST_F(Character, IgnoredBodiesAndDynamicOnesDoNotBlockIt) {
    AddBox({0, -0.5f, 0}, {20, 0.5f, 20});
    BodyId npc = AddBox({3, 1, 0}, {0.4f, 1, 0.4f}, Motion::Kinematic);
    BodyId player = Spawn({0, desc.height / 2 + 0.01f, 0});
    Walk(player, {}, 0.1f);
    CharacterMoveResult blocked = Walk(player, {3, 0, 0}, 1.5f);
    EXPECT_LT(blocked.position.x, 3 - 0.4f - desc.radius + 0.01f);

    // The walk resumes from beside the box at about x = 2.2, so 4.5 more units pass right through
    // it.
    world.IgnoreCollision(npc, player);
    CharacterMoveResult through = Walk(player, {3, 0, 0}, 1.5f);
    EXPECT_GT(through.position.x, 5);

    // A crate is shoved along rather than stopping the player.
    BodyId crate = AddBox({8, 0.5f, 0}, {0.3f, 0.5f, 0.3f}, Motion::Dynamic);
    CharacterMoveResult pushing = Walk(player, {3, 0, 0}, 1.5f);
    EXPECT_GT(pushing.position.x, 8);
    EXPECT_GT(world.GetTransform(crate).position.x, 8.5f);
}

TEST_F(Character, IsABodyThatRaysSeeAndTriggersReport) {
    AddBox({0, -0.5f, 0}, {20, 0.5f, 20});
    BodyId zone = AddBox({5, 1, 0}, {1, 1, 1}, Motion::Static, 0, true);
    // Must be set before the spawn, which hands the description to the world.
    desc.userData = 42;
    BodyId player = Spawn({0, desc.height / 2 + 0.01f, 0});
    EXPECT_TRUE(world.IsCharacter(player));
    // At height 1 the ray meets the straight part of the capsule, so the hit is one radius before
    // the axis.
    auto seen = world.Raycast({0, 1, -5}, {0, 0, 1}, 10);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->body, player);
    EXPECT_EQ(seen->userData, 42u);
    EXPECT_NEAR(seen->distance, 5 - desc.radius, 1e-3f);

    Walk(player, {3, 0, 0}, 4);  // through the zone and out the far side
    EXPECT_EQ(CountEvents(PhysicsEventType::TriggerEnter, zone, player), 1);
    EXPECT_EQ(CountEvents(PhysicsEventType::TriggerExit, zone, player), 1);

    // Placing it in mid-air must clear the grounded state at once, without a move.
    world.SetCharacterPosition(player, {-3, 5, 2});
    ExpectNear(world.GetCharacterPosition(player), {-3, 5, 2}, 1e-5f);
    EXPECT_FALSE(world.IsCharacterGrounded(player));
}

TEST_F(Character, PushedOutOfAKinematicBodyThatMovesIntoIt) {
    AddBox({0, -0.5f, 0}, {20, 0.5f, 20});
    BodyId door = AddBox({3, 1, 0}, {0.5f, 1, 2}, Motion::Kinematic);
    BodyId player = Spawn({0, desc.height / 2 + 0.01f, 0});
    Walk(player, {}, 0.1f);
    world.SetTransform(door, {0.5f, 1, 0}, {});  // now overlaps the capsule by 0.4
    CharacterMoveResult r = Walk(player, {}, 0.1f);
    // The door now spans x from 0 to 1, so the shortest way out is 0.4 towards negative x. The
    // walk has no velocity; the push comes from resolving the overlap.
    EXPECT_LT(r.position.x, -desc.radius + 0.01f);
    EXPECT_TRUE(r.isGrounded);
}

}  // namespace
