/*
 * Drives PhysicsWorld directly, with no engine around it: a test creates bodies, steps the world,
 * then checks transforms, queued events or query results against numbers worked out from the box
 * sizes. Tests that compare whole setups build a fresh PhysicsWorld for each case, so bodies and
 * events cannot leak from one case into the next; the others share the fixture's world. Events
 * pile up in the world until DrainEvents takes them, so a count covers everything since the start
 * or the last drain. SetTransform comes before Step wherever a test moves a body by hand, because
 * the step is what turns the new position into contacts and triggers.
 */
#include "platform/services/physics/physics_test_util.h"

#include <optional>

using namespace eng;
using namespace eng::physics;
using namespace eng::physics::testing;

namespace {

using Physics = PhysicsFixture;

// ---- Frame convention -------------------------------------------------------------

TEST_F(Physics, RayAlongPlusZHitsTheBoxPlacedAtPlusZ) {
    // The box spans z = 9 to 11, so a ray from the origin meets its near face after 9 units, and
    // the normal points back at the ray.
    BodyId front = AddBox({0, 0, 10}, {1, 1, 1});
    AddBox({0, 0, -5}, {1, 1, 1});  // would be hit first if Z were not mirrored
    auto hit = world.Raycast({0, 0, 0}, Vec3::Forward(), 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, front);
    EXPECT_NEAR(hit->distance, 9, 1e-3f);
    ExpectNear(hit->point, {0, 0, 9}, 1e-3f);
    ExpectNear(hit->normal, {0, 0, -1}, 1e-3f);
}

TEST_F(Physics, RotationsKeepTheirSenseAcrossTheMirror) {
    // A long bar along local Z, yawed +45: in our frame it then runs towards
    // +X+Z. With the rotation's sense lost it would run towards -X+Z.
    Quat yaw = Quat::Euler(0, 45, 0);
    // The bar's half length of 3 ends at about (2.12, 0, 2.12) after the yaw. The point (1.5, 1.5)
    // therefore lies over its axis, while (-1.5, 1.5) is 2.12 away from it, far more than the 0.1
    // half width.
    BodyId bar = AddBox({0, 0, 0}, {0.1f, 0.1f, 3}, Motion::Static, 0, false, yaw);
    EXPECT_TRUE(world.Raycast({1.5f, 5, 1.5f}, -Vec3::Up(), 10));
    EXPECT_FALSE(world.Raycast({-1.5f, 5, 1.5f}, -Vec3::Up(), 10));
    Pose pose = world.GetTransform(bar);
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped; 1 means the rotations agree.
    EXPECT_GT(std::abs(Dot(pose.rotation, yaw)), 1 - 1e-5f);
}

TEST_F(Physics, VelocitiesUseTheEngineFrame) {
    // Without gravity only the set velocity moves the box: 2 units per second for 0.5 s ends at z
    // = 1.
    world.SetGravity({});
    BodyId box = AddBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    world.SetLinearVelocity(box, {0, 0, 2});
    // Positive yaw rate turns forward towards +X, as Quat::Euler(0, +y, 0) does.
    world.SetAngularVelocity(box, {0, 1, 0});
    Run(0.5f);
    ExpectNear(world.GetTransform(box).position, {0, 0, 1}, 1e-3f);
    ExpectNear(world.GetLinearVelocity(box), {0, 0, 2}, 1e-3f);
    // One radian per second for 0.5 s gives a turn of about 0.5, and sin(0.5) is about 0.48. The
    // limit of 0.3 only has to tell the direction: a turn the other way would make x negative.
    Vec3 forward = world.GetTransform(box).rotation * Vec3::Forward();
    EXPECT_GT(forward.x, 0.3f);
}

TEST_F(Physics, HeightFieldSamplesSitWhereTheGridSays) {
    // Distinct slopes in X and Z so a flipped or transposed grid shows.
    Vec3 origin{-10, 1, 5};
    auto height = [](float x, float z) { return 0.2f * x + 0.5f * z; };
    // 11 by 6 samples over 20 by 10 units lie 2 apart on both axes. The height is linear in x and
    // z, so the triangles between samples reproduce it exactly and off-sample points can be
    // checked tightly: (13, 7) gives 2.6 + 3.5 = 6.1, or y = 7.1 with the origin added.
    AddTerrain(origin, MakeTerrain(11, 6, 20, 10, height));
    struct Case {
        float x, z;
    };
    // Corners nudged inwards: a ray exactly on the border may miss.
    for (Case c :
         {Case{0.01f, 0.01f}, Case{19.99f, 0.01f}, Case{0.01f, 9.99f}, Case{19.99f, 9.99f}, Case{6, 4}, Case{13, 7}}) {
        auto hit = world.Raycast(origin + Vec3{c.x, 50, c.z}, -Vec3::Up(), 100);
        ASSERT_TRUE(hit) << c.x << "," << c.z;
        EXPECT_NEAR(hit->point.y, origin.y + height(c.x, c.z), 1e-3f) << c.x << "," << c.z;
    }
    // Half a unit outside the grid, before its start in x and past its 10 units in z, there is no
    // surface to hit.
    EXPECT_FALSE(world.Raycast(origin + Vec3{-0.5f, 50, 5}, -Vec3::Up(), 100));
    EXPECT_FALSE(world.Raycast(origin + Vec3{10, 50, 10.5f}, -Vec3::Up(), 100));
}

TEST_F(Physics, TriangleMeshFacesAreHitFromTheirSide) {
    // One upward-facing quad at y = 2 (winding as our tools export it).
    BodyDesc d;
    // For the first triangle, (v1 - v0) x (v2 - v0) is (0, 0, 2) x (2, 0, 2) = (0, 4, 0), so this
    // winding faces up. Reversing the index order would turn the face over.
    d.shape = TriangleMeshShape{{{-1, 2, -1}, {-1, 2, 1}, {1, 2, 1}, {1, 2, -1}}, {0, 1, 2, 0, 2, 3}};
    BodyId quad = world.CreateBody(d);
    ASSERT_TRUE(quad);
    auto down = world.Raycast({0.5f, 5, 0.5f}, -Vec3::Up(), 10);
    ASSERT_TRUE(down);
    EXPECT_NEAR(down->distance, 3, 1e-3f);
    ExpectNear(down->normal, {0, 1, 0}, 1e-3f);
    // The quad is hit from below as well, and the normal then points down: it is turned towards
    // the side the ray came from, not fixed by the winding.
    auto up = world.Raycast({0.5f, 0, 0.5f}, Vec3::Up(), 10);
    ASSERT_TRUE(up);
    ExpectNear(up->normal, {0, -1, 0}, 1e-3f);
}

// ---- Dynamics ------------------------------------------------------------------------

TEST_F(Physics, DroppedBoxComesToRestOnTheGround) {
    struct Case {
        const char* ground;
        float restY;
    };
    // The rest height is the ground's top plus the crate's half height: the box floor ends at -0.5
    // + 0.5 = 0, which gives 0.5, and the terrain lies at 2, which gives 2.5.
    for (Case c : {Case{"box", 0.5f}, Case{"terrain", 2.5f}}) {
        SCOPED_TRACE(c.ground);
        PhysicsWorld fresh;
        BodyDesc ground;
        if (std::string_view(c.ground) == "box") {
            ground.shape = BoxShape{{20, 0.5f, 20}};
            ground.position = {0, -0.5f, 0};
        } else {
            ground.shape = MakeTerrain(9, 9, 40, 40, [](float, float) { return 2.0f; });
            // A height field starts at its position while a box is centred on it, so -20 puts the
            // middle of the 40-unit terrain near the drop point.
            ground.position = {-20, 0, -20};
        }
        BodyId floor = fresh.CreateBody(ground);
        BodyDesc box;
        box.shape = BoxShape{{0.5f, 0.5f, 0.5f}};
        box.motion = Motion::Dynamic;
        box.position = {1, 6, 2};
        BodyId crate = fresh.CreateBody(box);
        for (int i = 0; i < 200; ++i) fresh.Step(PhysicsWorld::kFixedStep);
        Pose pose = fresh.GetTransform(crate);
        EXPECT_NEAR(pose.position.y, c.restY, 0.02f);
        EXPECT_GT((pose.rotation * Vec3::Up()).y, 0.999f);  // flat on a face
        // A fast landing on triangles may skid a little; it stays under the drop point.
        EXPECT_NEAR(pose.position.x, 1, 0.5f);
        EXPECT_NEAR(pose.position.z, 2, 0.5f);
        EXPECT_LT(Length(fresh.GetLinearVelocity(crate)), 0.05f);
        int begins = 0;
        for (const PhysicsEvent& e : fresh.PendingEvents()) {
            EXPECT_EQ(e.type, PhysicsEventType::ContactBegin);  // no end while resting
            // This also pins the order inside the event, floor as a and crate as b, where
            // CountEvents accepts either order.
            if (e.a == floor && e.b == crate) ++begins;
        }
        EXPECT_EQ(begins, 1);
    }
}

TEST_F(Physics, ContactEndsOnceWhenTheBodiesPart) {
    BodyId ground = AddBox({0, -0.5f, 0}, {10, 0.5f, 10});
    // The crate's bottom and the floor's top both lie at y = 0, so contact starts without a fall.
    BodyId crate = AddBox({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    Run(1);
    std::vector<PhysicsEvent> events;
    // Draining empties the queue, so the counts further down see only what follows the teleport.
    world.DrainEvents(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, PhysicsEventType::ContactBegin);
    world.SetTransform(crate, {0, 20, 0}, {});
    // Half a second of fall from y = 20 covers only about 1.2 units. The crate cannot land again,
    // which is why no new ContactBegin is allowed.
    Run(0.5f);
    EXPECT_EQ(CountEvents(PhysicsEventType::ContactEnd, ground, crate), 1);
    EXPECT_EQ(CountEvents(PhysicsEventType::ContactBegin, ground, crate), 0);
}

TEST_F(Physics, KinematicBodyStaysUntilReleased) {
    BodyId body = AddBox({0, 10, 0}, {0.5f, 0.5f, 0.5f}, Motion::Kinematic);
    Run(1);
    EXPECT_NEAR(world.GetTransform(body).position.y, 10, 1e-5f);

    // Built by hand because AddBox takes no mass. The mass is given while the body is still
    // kinematic and matters once it is released.
    BodyDesc d;
    d.shape = BoxShape{};
    d.motion = Motion::Kinematic;
    d.mass = 3;
    d.position = {0, 10, 0};
    world.RemoveBody(body);
    body = world.CreateBody(d);
    world.SetKinematic(body, false);
    EXPECT_EQ(world.GetMotion(body), Motion::Dynamic);
    Run(1);
    // Free fall for one second: about g / 2 (semi-implicit Euler lands a bit further).
    EXPECT_NEAR(world.GetTransform(body).position.y, 10 - 4.9f, 0.15f);

    // And back: a falling creature frozen where it died stays there.
    world.SetKinematic(body, true);
    // By now the body was falling at nearly 10 units per second. Going kinematic has to drop that
    // speed, or the body would drift away from the height stored here.
    float y = world.GetTransform(body).position.y;
    Run(1);
    EXPECT_NEAR(world.GetTransform(body).position.y, y, 1e-5f);
}

TEST_F(Physics, MovingKinematicBodyPushesDynamicOnes) {
    AddBox({0, -0.5f, 0}, {20, 0.5f, 20});
    BodyId pusher = AddBox({-3, 1, 0}, {0.5f, 1, 1}, Motion::Kinematic);
    BodyId crate = AddBox({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    for (int i = 0; i < 100; ++i) {
        // The pusher's front face starts at x = -2.5 and reaches the crate's side at -0.5 after 40
        // steps of 0.05. It ends with its centre at 1.95 and its face at 2.45, so a crate that is
        // really pushed ends well past x = 1, and one that is merely passed through stays near 0.
        world.SetTransform(pusher, {-3 + 0.05f * static_cast<float>(i), 1, 0}, {});
        world.Step(PhysicsWorld::kFixedStep);
    }
    EXPECT_GT(world.GetTransform(crate).position.x, 1.0f);
}

TEST_F(Physics, IgnoredPairPassesThrough) {
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ignored" : "colliding");
        PhysicsWorld fresh;
        BodyDesc floor;
        // The floor is centred on y = 0, so its top is at 0.5 and the crate's centre comes to rest
        // at 1.0.
        floor.shape = BoxShape{{5, 0.5f, 5}};
        BodyId ground = fresh.CreateBody(floor);
        BodyDesc box;
        box.shape = BoxShape{};
        box.motion = Motion::Dynamic;
        box.position = {0, 3, 0};
        BodyId crate = fresh.CreateBody(box);
        // With ignore false this clears a pair that was never ignored, which must leave the two
        // colliding as usual.
        fresh.IgnoreCollision(ground, crate, ignore);
        // Asked with the handles swapped: the ignore setting belongs to the pair, not to an order
        // of its bodies.
        EXPECT_EQ(fresh.IsCollisionIgnored(crate, ground), ignore);
        for (int i = 0; i < 100; ++i) fresh.Step(PhysicsWorld::kFixedStep);
        float y = fresh.GetTransform(crate).position.y;
        if (ignore) {
            EXPECT_LT(y, -2.0f);
            // The crate passes right through the floor's volume, yet an ignored pair must not
            // queue even a begin or an end.
            EXPECT_TRUE(fresh.PendingEvents().empty());
        } else {
            EXPECT_NEAR(y, 1.0f, 0.02f);
        }
    }
}

TEST_F(Physics, IgnoringWhileTouchingLetsGoAndRestoringCatches) {
    BodyId ground = AddBox({0, -0.5f, 0}, {10, 0.5f, 10});
    BodyId crate = AddBox({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    Run(1);  // resting, and by now asleep
    // A sleeping body is not simulated, so the crate has to be woken for this to take effect.
    // Otherwise it would hang at y = 0.5 and its contact would not end.
    world.IgnoreCollision(ground, crate);
    Run(0.2f);
    // In 0.2 s the crate falls about 0.2, from 0.5 to roughly 0.3. That is enough to show it was
    // let go, and little enough that it still overlaps the floor when the pair is restored.
    EXPECT_LT(world.GetTransform(crate).position.y, 0.4f);
    EXPECT_EQ(CountEvents(PhysicsEventType::ContactEnd, ground, crate), 1);
    world.IgnoreCollision(ground, crate, false);
    Run(1);
    // Nothing was drained, so the first landing and the renewed contact are both counted.
    EXPECT_EQ(CountEvents(PhysicsEventType::ContactBegin, ground, crate), 2);
    EXPECT_GT(world.GetTransform(crate).position.y, -1.0f);  // caught, pushed back out of the floor
}

TEST_F(Physics, LayerMatrixAndMasksSeparateBodies) {
    // A crate rests only if the layer matrix and the masks all allow the pair. In the second case
    // only the crate's mask objects, while the floor keeps its default, so a refusal from one side
    // is enough.
    struct Case {
        const char* name;
        int crateLayer;
        uint32_t crateMask;
        bool matrixOff;
        bool rests;
    };
    const Case cases[] = {
        {"same layer", 0, kAllLayers, false, true},
        {"crate mask leaves out the floor's layer", 3, ~LayerBit(0), false, false},
        {"matrix separates the layers", 3, kAllLayers, true, false},
        {"other layer, everything allowed", 3, kAllLayers, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld fresh;
        if (c.matrixOff) fresh.SetLayerCollision(0, c.crateLayer, false);
        // DoLayersCollide answers for the matrix alone: it is true for the case where the crate's
        // own mask lets it fall through.
        EXPECT_EQ(fresh.DoLayersCollide(c.crateLayer, 0), !c.matrixOff);
        BodyDesc floor;
        floor.shape = BoxShape{{5, 0.5f, 5}};
        fresh.CreateBody(floor);
        BodyDesc box;
        box.shape = BoxShape{};
        box.motion = Motion::Dynamic;
        box.position = {0, 2, 0};
        box.layer = c.crateLayer;
        box.collidesWith = c.crateMask;
        BodyId crate = fresh.CreateBody(box);
        for (int i = 0; i < 100; ++i) fresh.Step(PhysicsWorld::kFixedStep);
        // A resting crate sits at 0.5 + 0.5 = 1.0; one that falls through is far below 0.9 by the
        // end.
        EXPECT_EQ(fresh.GetTransform(crate).position.y > 0.9f, c.rests);
    }
}

// ---- Triggers --------------------------------------------------------------------------

TEST_F(Physics, TriggerReportsEnterOnceAndExitOnce) {
    // The zone ends at x = -2 and 2 and the mover is 0.5 wide to each side, so they overlap while
    // the mover's centre is between -2.5 and 2.5. The path from -6 to 6 starts and ends clear of
    // it.
    BodyId zone = AddBox({0, 0, 0}, {2, 2, 2}, Motion::Static, 0, true);
    BodyId mover = AddBox({-6, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Kinematic);
    std::vector<PhysicsEvent> all;
    std::vector<PhysicsEvent> step;
    int insideSteps = 0;
    for (int i = 0; i <= 120; ++i) {
        world.SetTransform(mover, {-6 + 0.1f * static_cast<float>(i), 0, 0}, {});
        world.Step(PhysicsWorld::kFixedStep);
        // Each drain replaces the contents of step, so the events are gathered in all to check the
        // order over the whole path.
        world.DrainEvents(step);
        all.insert(all.end(), step.begin(), step.end());
        float x = -6 + 0.1f * static_cast<float>(i);
        if (x > -2 && x < 2) ++insideSteps;
    }
    // Guards the test itself: the mover's centre spends about 39 steps inside, so an enter
    // repeated on every step would show up in the count of two below.
    EXPECT_GT(insideSteps, 30);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].type, PhysicsEventType::TriggerEnter);
    EXPECT_EQ(all[1].type, PhysicsEventType::TriggerExit);
    for (const PhysicsEvent& e : all) {
        EXPECT_EQ(e.a, zone);  // the trigger comes first
        EXPECT_EQ(e.b, mover);
    }
}

TEST_F(Physics, TriggersDoNotPushAndDynamicBodiesFallThroughThem) {
    BodyId zone = AddBox({0, 0, 0}, {3, 1, 3}, Motion::Static, 0, true);
    BodyId crate = AddBox({0, 3, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    Run(1.5f);
    // In 1.5 s a free fall covers about 11 units, from y = 3 to around -8. The crate has then left
    // the zone, whose bottom is at -1, so both the enter and the exit are due.
    EXPECT_LT(world.GetTransform(crate).position.y, -2.0f);
    EXPECT_EQ(CountEvents(PhysicsEventType::TriggerEnter, zone, crate), 1);
    EXPECT_EQ(CountEvents(PhysicsEventType::TriggerExit, zone, crate), 1);
    EXPECT_EQ(CountEvents(PhysicsEventType::ContactBegin, zone, crate), 0);
}

TEST_F(Physics, StaticTriggerIgnoresStaticGeometryAndRemovedBodiesLeaveSilently) {
    BodyId zone = AddBox({0, 0, 0}, {2, 2, 2}, Motion::Static, 0, true);
    AddBox({0, 0, 0}, {1, 1, 1});  // static inside: nothing moves, nothing reported
    BodyId mover = AddBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Kinematic);
    Run(0.1f);
    // Only the kinematic mover is reported, although a static box also lies inside the zone.
    ASSERT_EQ(world.PendingEvents().size(), 1u);
    EXPECT_EQ(CountEvents(PhysicsEventType::TriggerEnter, zone, mover), 1);
    world.RemoveBody(mover);
    Run(0.1f);
    // Removing the mover while it is inside queues no TriggerExit; the one event is still the
    // earlier enter. Code that keeps a list of who is inside must therefore drop removed bodies
    // itself.
    EXPECT_EQ(world.PendingEvents().size(), 1u);
}

// ---- Which pairs report ------------------------------------------------------------------

TEST_F(Physics, OnlyPairsWhereSomethingMovesReportForEveryMotionAndTriggerMix) {
    using enum Motion;
    using enum PhysicsEventType;
    struct Side {
        Motion motion;
        bool isTrigger;
    };
    // An empty expected value means that the pair must report no begin or enter at all.
    struct Case {
        Side a;
        Side b;
        std::optional<PhysicsEventType> expected;
    };
    constexpr Side kS{Static, false}, kST{Static, true}, kK{Kinematic, false}, kKT{Kinematic, true}, kD{Dynamic, false},
        kDT{Dynamic, true};
    // All 21 unordered pairs of the six kinds. If either side is a trigger, the pair reports
    // TriggerEnter as long as at least one body is not static. If neither is, it reports
    // ContactBegin only when one of them is dynamic, so kinematic against static or kinematic
    // stays silent.
    const Case cases[] = {
        {kS, kS, std::nullopt},   {kS, kST, std::nullopt},  {kST, kST, std::nullopt}, {kK, kS, std::nullopt},
        {kK, kK, std::nullopt},   {kK, kST, TriggerEnter},  {kKT, kS, TriggerEnter},  {kKT, kK, TriggerEnter},
        {kKT, kST, TriggerEnter}, {kKT, kKT, TriggerEnter}, {kD, kS, ContactBegin},   {kD, kK, ContactBegin},
        {kD, kD, ContactBegin},   {kD, kST, TriggerEnter},  {kD, kKT, TriggerEnter},  {kDT, kS, TriggerEnter},
        {kDT, kK, TriggerEnter},  {kDT, kD, TriggerEnter},  {kDT, kST, TriggerEnter}, {kDT, kKT, TriggerEnter},
        {kDT, kDT, TriggerEnter},
    };
    for (const Case& c : cases) {
        for (bool aFirst : {true, false}) {  // creation order decides which proxy the pair starts from
            SCOPED_TRACE(::testing::Message()
                         << "motions " << int(c.a.motion) << "/" << int(c.b.motion) << ", triggers " << c.a.isTrigger
                         << "/" << c.b.isTrigger << (aFirst ? ", a first" : ", b first"));
            PhysicsWorld fresh;
            // Without gravity a dynamic body stays in the overlap instead of falling out of it.
            fresh.SetGravity({});
            auto add = [&fresh](Side s, Vec3 at, float half) {
                BodyDesc d;
                d.shape = BoxShape{{half, half, half}};
                d.motion = s.motion;
                d.isTrigger = s.isTrigger;
                d.position = at;
                d.layer = 8;  // where the creatures are
                return fresh.CreateBody(d);
            };
            BodyId a, b;
            if (aFirst) {
                // The boxes overlap from the start, x from -1 to 1 against 0 to 1, so the pair has
                // to be found without either body moving into the other.
                a = add(c.a, {0, 0, 0}, 1);
                b = add(c.b, {0.5f, 0, 0}, 0.5f);
            } else {
                b = add(c.b, {0.5f, 0, 0}, 0.5f);
                a = add(c.a, {0, 0, 0}, 1);
            }
            for (int i = 0; i < 3; ++i) fresh.Step(PhysicsWorld::kFixedStep);
            int begins = 0, wrongKind = 0;
            for (const PhysicsEvent& e : fresh.PendingEvents()) {
                ASSERT_TRUE((e.a == a && e.b == b) || (e.a == b && e.b == a));
                // Ends and exits are left out of the count, since solid bodies that start
                // overlapped are pushed apart and may lose contact within the three steps.
                if (e.type != TriggerEnter && e.type != ContactBegin) continue;
                if (c.expected && e.type == *c.expected) ++begins;
                else ++wrongKind;
            }
            // Exactly one begin: a pair found from both of its sides, or started again on a later
            // step, would count twice.
            EXPECT_EQ(begins, c.expected ? 1 : 0);
            EXPECT_EQ(wrongKind, 0);
        }
    }
}

TEST_F(Physics, ChangingTriggerOrMotionPairsTheBodyByWhatItIsNow) {
    world.SetGravity({});
    BodyId wall = AddBox({0, 0, 0}, {2, 2, 2});
    // The body spans x = 0.5 to 1.5, wholly inside the wall, and is not moved by hand again. The
    // events that follow come from the change of kind, not from an approach.
    BodyId body = AddBox({1, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Kinematic, 8);
    Run(0.1f);
    EXPECT_TRUE(world.PendingEvents().empty());  // kinematic against static: nothing

    // The overlap is old, but as a trigger the body now belongs to a pair that reports, so the
    // enter must still arrive.
    world.SetTrigger(body, true);
    Run(0.1f);
    EXPECT_EQ(CountEvents(PhysicsEventType::TriggerEnter, body, wall), 1);
    world.SetTrigger(body, false);
    Run(0.1f);
    EXPECT_EQ(CountEvents(PhysicsEventType::TriggerExit, body, wall), 1);
    // Back as a solid kinematic body it forms no reporting pair with the static wall, so the exit
    // is not followed by a ContactBegin.
    EXPECT_EQ(world.PendingEvents().size(), 2u);

    world.SetKinematic(body, false);  // dynamic now: pushed out of the wall
    Run(0.1f);
    EXPECT_EQ(CountEvents(PhysicsEventType::ContactBegin, body, wall), 1);
}

TEST_F(Physics, DynamicBodyLandsOnAKinematicOne) {
    AddBox({0, -20, 0}, {10, 0.5f, 10});  // far below, so falling through shows
    BodyId platform = AddBox({0, 0, 0}, {2, 0.25f, 2}, Motion::Kinematic, 8);
    BodyId crate = AddBox({0, 3, 0}, {0.5f, 0.5f, 0.5f}, Motion::Dynamic);
    for (int i = 0; i < 100; ++i) {
        world.SetTransform(platform, {0, 0, 0}, {});  // held in place every frame, as creatures are
        world.Step(PhysicsWorld::kFixedStep);
    }
    // The platform's top at 0.25 plus the crate's half height of 0.5.
    EXPECT_NEAR(world.GetTransform(crate).position.y, 0.75f, 0.03f);
    // Setting the platform's transform on every step, even to the same place, must not break the
    // contact and begin it anew.
    EXPECT_EQ(CountEvents(PhysicsEventType::ContactBegin, crate, platform), 1);
}

// ---- Queries -------------------------------------------------------------------------

TEST_F(Physics, QueriesSeeKinematicAndStaticBodiesWhateverTheLayerMatrixSays) {
    // Creatures' layer collides with nothing, not even itself; queries still
    // hit every body on a layer in their mask.
    for (int other = 0; other < kLayerCount; ++other) world.SetLayerCollision(8, other, false);
    BodyId creature = AddBox({0, 0, 5}, {0.5f, 0.5f, 0.5f}, Motion::Kinematic, 8);
    BodyId rock = AddBox({0, 0, 10}, {0.5f, 0.5f, 0.5f}, Motion::Static, 8);
    std::vector<RayHit> hits;
    for (int steps : {0, 5}) {  // fresh bodies, and ones the broad phase has settled
        SCOPED_TRACE(steps);
        // Zero steps makes Run do nothing, so the first round queries bodies that no step has seen
        // yet.
        Run(static_cast<float>(steps) * PhysicsWorld::kFixedStep);
        auto ray = world.Raycast({0, 0, 0}, {0, 0, 1}, 50, LayerBit(8));
        ASSERT_TRUE(ray);
        EXPECT_EQ(ray->body, creature);
        auto sphere = world.SphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, 50, LayerBit(8));
        ASSERT_TRUE(sphere);
        EXPECT_EQ(sphere->body, creature);
        // No body is on layer 3; an extra bit in the mask does not disturb the hits on layer 8.
        ASSERT_EQ(world.RaycastAll({0, 0, 0}, {0, 0, 1}, 50, hits, LayerBit(8) | LayerBit(3)), 2u);
        EXPECT_EQ(hits[0].body, creature);
        EXPECT_EQ(hits[1].body, rock);
        // The ray starts at z = 7, past the creature's far face at 5.5, so the rock is the only
        // body ahead.
        auto behind = world.Raycast({0, 0, 7}, {0, 0, 1}, 50, LayerBit(8));
        ASSERT_TRUE(behind);
        EXPECT_EQ(behind->body, rock);
        EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 50, ~LayerBit(8)));
    }
}

TEST_F(Physics, QueriesFindAMovedKinematicBodyWhereItIsBeforeTheNextStep) {
    BodyId creature = AddBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Kinematic, 8);
    Run(0.2f);
    struct Move {
        const char* name;
        Vec3 to;
    };
    const Move moves[] = {
        {"within its broad-phase leaf", {0.3f, 0, 0}},
        {"far away", {40, 0, 0}},
        {"back again", {0, 0, 0}},
    };
    Vec3 was{0, 0, 0};
    std::vector<RayHit> hits;
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        // No Step follows before the queries, so SetTransform alone must make the body findable at
        // its new place.
        world.SetTransform(creature, m.to, {});
        const Vec3 above = m.to + Vec3{0, 5, 0};
        auto ray = world.Raycast(above, -Vec3::Up(), 10);
        ASSERT_TRUE(ray);
        EXPECT_EQ(ray->body, creature);
        // The ray starts 5 above the centre and the box's top is 0.5 above it, which leaves 4.5.
        EXPECT_NEAR(ray->distance, 4.5f, 1e-3f);
        auto sphere = world.SphereCast(above, 0.2f, -Vec3::Up(), 10);
        ASSERT_TRUE(sphere);
        EXPECT_EQ(sphere->body, creature);
        EXPECT_EQ(world.RaycastAll(above, -Vec3::Up(), 10, hits), 1u);
        // After the first move of 0.3, the ray down at the old centre still meets the box, whose
        // half width is 0.5. The old place is checked for emptiness only after a longer move.
        if (Length(m.to - was) > 1) {
            EXPECT_FALSE(world.Raycast(was + Vec3{0, 5, 0}, -Vec3::Up(), 10));
        }
        // The body must also survive the step that comes after a move, not just be found ahead of
        // it.
        world.Step(PhysicsWorld::kFixedStep);
        EXPECT_TRUE(world.Raycast(above, -Vec3::Up(), 10));
        was = m.to;
    }

    // Moved and removed before the step; its slot goes to a new body.
    world.SetTransform(creature, {10, 0, 0}, {});
    // The removed body's move has not been through a step yet. If it were still applied to the
    // slot, it would hit the new body, which must be found at x = -10 both before and after the
    // next step.
    world.RemoveBody(creature);
    BodyId next = AddBox({-10, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Kinematic, 8);
    EXPECT_FALSE(world.Raycast({10, 5, 0}, -Vec3::Up(), 10));
    auto ray = world.Raycast({-10, 5, 0}, -Vec3::Up(), 10);
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray->body, next);
    world.Step(PhysicsWorld::kFixedStep);
    EXPECT_TRUE(world.Raycast({-10, 5, 0}, -Vec3::Up(), 10));
}

TEST_F(Physics, RaycastAllReturnsEveryHitNearestFirst) {
    // Created out of order, so broadphase order is not distance order.
    BodyId far = AddBox({0, 0, 15}, {0.5f, 0.5f, 0.5f});
    BodyId near = AddBox({0, 0, 5}, {0.5f, 0.5f, 0.5f});
    BodyId mid = AddBox({0, 0, 10}, {0.5f, 0.5f, 0.5f}, Motion::Kinematic);
    AddBox({3, 0, 8}, {0.5f, 0.5f, 0.5f});  // beside the ray
    std::vector<RayHit> hits;
    // Each distance is the centre's z less the half extent of 0.5: 4.5, 9.5 and 14.5. A length of
    // 12 therefore leaves out the last one.
    ASSERT_EQ(world.RaycastAll({0, 0, 0}, {0, 0, 1}, 100, hits), 3u);
    const BodyId order[] = {near, mid, far};
    const float distance[] = {4.5f, 9.5f, 14.5f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(hits[i].body, order[i]);
        EXPECT_NEAR(hits[i].distance, distance[i], 1e-3f);
        ExpectNear(hits[i].point, {0, 0, distance[i]}, 1e-3f);
        ExpectNear(hits[i].normal, {0, 0, -1}, 1e-3f);
    }
    // Cut short, the ray only reaches the first two.
    EXPECT_EQ(world.RaycastAll({0, 0, 0}, {0, 0, 1}, 12, hits), 2u);
}

TEST_F(Physics, RaycastAllGivesOneHitPerMeshBody) {
    // A closed mesh cube: the ray crosses two of its faces but reports the body once.
    BodyDesc d;
    // The cube spans z = 4 to 6. The ray along x = y = 0 also runs through the diagonal shared by
    // the front face's two triangles, so even a double touch there must give one hit, the nearest
    // at 4.
    d.shape = TriangleMeshShape{
        {{-1, -1, 4}, {1, -1, 4}, {1, 1, 4}, {-1, 1, 4}, {-1, -1, 6}, {1, -1, 6}, {1, 1, 6}, {-1, 1, 6}},
        {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1, 3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2}};
    BodyId cube = world.CreateBody(d);
    BodyId wall = AddBox({0, 0, 10}, {2, 2, 0.5f});
    std::vector<RayHit> hits;
    ASSERT_EQ(world.RaycastAll({0, 0, 0}, {0, 0, 1}, 50, hits), 2u);
    EXPECT_EQ(hits[0].body, cube);
    EXPECT_NEAR(hits[0].distance, 4, 1e-3f);
    EXPECT_EQ(hits[1].body, wall);
}

TEST_F(Physics, QueriesFilterByLayerMaskAndTriggerMode) {
    // The bodies stand in line along +Z, so whichever is nearest among those that pass shows
    // exactly what the mask and trigger mode let through.
    BodyId zone = AddBox({0, 0, 2}, {0.5f, 0.5f, 0.5f}, Motion::Static, 0, true);
    BodyId helper = AddBox({0, 0, 3}, {0.5f, 0.5f, 0.5f}, Motion::Static, kIgnoreQueriesLayer);
    BodyId onDefault = AddBox({0, 0, 4}, {0.5f, 0.5f, 0.5f}, Motion::Static, 0);
    BodyId onFive = AddBox({0, 0, 6}, {0.5f, 0.5f, 0.5f}, Motion::Static, 5);
    BodyId onNine = AddBox({0, 0, 8}, {0.5f, 0.5f, 0.5f}, Motion::Static, 9);
    struct Case {
        const char* name;
        uint32_t mask;
        QueryTriggers triggers;
        BodyId expected;
    };
    // The mask still applies when triggers are asked for: the far-layer case uses Collide, yet
    // skips the nearer zone because that is on layer 0.
    const Case cases[] = {
        {"default mask skips triggers and the ignore-queries layer", kDefaultQueryLayers, QueryTriggers::Ignore,
         onDefault},
        {"asking for triggers hits the trigger", kDefaultQueryLayers, QueryTriggers::Collide, zone},
        {"all layers include the ignore-queries layer", kAllLayers, QueryTriggers::Ignore, helper},
        {"one layer", LayerBit(5), QueryTriggers::Ignore, onFive},
        {"two layers, nearest wins", LayerBit(9) | LayerBit(5), QueryTriggers::Ignore, onFive},
        {"far layer", LayerBit(9), QueryTriggers::Collide, onNine},
        {"unused layer", LayerBit(20), QueryTriggers::Collide, BodyId{}},
        {"empty mask", 0, QueryTriggers::Collide, BodyId{}},
    };
    std::vector<RayHit> hits;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ray = world.Raycast({0, 0, 0}, {0, 0, 1}, 50, c.mask, c.triggers);
        auto sphere = world.SphereCast({0, 0, 0}, 0.2f, {0, 0, 1}, 50, c.mask, c.triggers);
        auto line = world.Linecast({0, 0, 0}, {0, 0, 50}, c.mask, c.triggers);
        // The vector is reused across cases, and the last two expect it empty, so RaycastAll has
        // to clear old hits even when it finds none.
        world.RaycastAll({0, 0, 0}, {0, 0, 1}, 50, hits, c.mask, c.triggers);
        // A miss is turned into a default BodyId, which is what the table holds for the cases that
        // expect nothing.
        EXPECT_EQ(ray ? ray->body : BodyId{}, c.expected);
        EXPECT_EQ(sphere ? sphere->body : BodyId{}, c.expected);
        EXPECT_EQ(line ? line->body : BodyId{}, c.expected);
        EXPECT_EQ(hits.empty() ? BodyId{} : hits[0].body, c.expected);
    }
    // The value needs 40 bits, so it would come back changed if user data were cut to 32 on the
    // way into a hit.
    world.SetUserData(onFive, 0xabcdef0123ull);
    auto hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 50, LayerBit(5));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->userData, 0xabcdef0123ull);
}

TEST_F(Physics, LinecastStopsAtItsEndPoint) {
    AddBox({0, 0, 10}, {1, 1, 1});
    // The box's near face is at z = 9, so a line to 8.9 stops short and one to 9.1 reaches it. The
    // hit's distance is in world units, 9, not a fraction of the line.
    EXPECT_FALSE(world.Linecast({0, 0, 0}, {0, 0, 8.9f}));
    auto hit = world.Linecast({0, 0, 0}, {0, 0, 9.1f});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9, 1e-3f);
    EXPECT_FALSE(world.Linecast({0, 0, 0}, {0, 0, 0}));  // zero length tests nothing
}

TEST_F(Physics, SphereCastStopsAtTheWall) {
    BodyId wall = AddBox({0, 1, 10.5f}, {5, 5, 0.5f});  // face at z = 10
    auto hit = world.SphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, wall);
    // The distance is how far the sphere's centre travels: it stops one radius before the face, at
    // 10 - 0.5. The hit point lies on the wall itself, so a cast of 9.4 ends just short.
    EXPECT_NEAR(hit->distance, 9.5f, 0.01f);
    ExpectNear(hit->point, {0, 1, 10}, 0.01f);
    ExpectNear(hit->normal, {0, 0, -1}, 1e-3f);
    EXPECT_FALSE(world.SphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, 9.4f));
}

TEST_F(Physics, SphereCastCatchesWhatAThinRayMisses) {
    AddBox({0.6f, 0, 5}, {0.2f, 3, 0.2f});  // a pole just beside the line
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 10));
    auto hit = world.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 10);
    ASSERT_TRUE(hit);
    // The pole's nearest edge is at x = 0.4, z = 4.8, within the sphere's radius of 0.5. They
    // touch when the centre is sqrt(0.25 - 0.16) = 0.3 before that edge, at a distance of 4.5.
    EXPECT_NEAR(hit->point.x, 0.4f, 0.01f);
    EXPECT_LT(hit->distance, 4.8f);
}

TEST_F(Physics, QueriesFromInsideABodyDoNotHitIt) {
    // Both queries start at this box's centre. They must skip it altogether, including the far
    // face at z = 1 that they cross on the way out, and go on to the wall.
    AddBox({0, 0, 0}, {1, 1, 1});
    BodyId wall = AddBox({0, 0, 10}, {3, 3, 0.5f});
    auto ray = world.Raycast({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray->body, wall);
    auto sphere = world.SphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, 20);
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->body, wall);
}

// ---- Handles ---------------------------------------------------------------------------

TEST_F(Physics, RemovedBodiesAreGoneAndTheirHandlesGoStale) {
    BodyId first = AddBox({0, 0, 5}, {1, 1, 1});
    world.RemoveBody(first);
    EXPECT_FALSE(world.HasBody(first));
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 20));
    BodyId second = AddBox({0, 0, 7}, {1, 1, 1});
    EXPECT_EQ(second.index, first.index);        // the slot is reused...
    EXPECT_NE(second, first);                    // ...under a new generation
    // Both handles have the same index, so only the generation keeps this call from moving the
    // second body to z = 100, and the next one from removing it.
    world.SetTransform(first, {0, 0, 100}, {});  // stale: ignored
    world.RemoveBody(first);
    EXPECT_TRUE(world.HasBody(second));
    EXPECT_EQ(world.BodyCount(), 1u);
    ExpectNear(world.GetTransform(second).position, {0, 0, 7}, 1e-6f);
}

TEST_F(Physics, BadDescriptionsAreRefusedWithAReason) {
    struct Case {
        const char* name;
        BodyDesc desc;
    };
    auto with = [](Shape shape, Motion motion = Motion::Static) {
        BodyDesc d;
        d.shape = std::move(shape);
        d.motion = motion;
        return d;
    };
    BodyDesc massless = with(BoxShape{}, Motion::Dynamic);
    massless.mass = 0;
    BodyDesc badLayer = with(BoxShape{});
    badLayer.layer = 32;
    // Each description breaks one rule: an index of 2 with only two vertices, 3 heights where a 3
    // by 3 grid needs 9, a box with no thickness in y, or layer 32 where a 32-bit mask ends at 31.
    const Case cases[] = {
        {"dynamic mesh", with(TriangleMeshShape{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}}, Motion::Dynamic)},
        {"mesh index out of range", with(TriangleMeshShape{{{0, 0, 0}, {1, 0, 0}}, {0, 1, 2}})},
        {"height count mismatch", with(HeightFieldShape{3, 3, {0, 0, 0}, 10, 10})},
        {"dynamic height field", with(HeightFieldShape{2, 2, {0, 0, 0, 0}, 10, 10}, Motion::Dynamic)},
        {"flat box", with(BoxShape{{1, 0, 1}})},
        {"massless dynamic", massless},
        {"layer out of range", badLayer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PhysicsWorld::FindBodyDescError(c.desc).empty());
        EXPECT_FALSE(world.CreateBody(c.desc));
    }
    // A refused description must leave nothing behind in the world, not even a body without a
    // handle.
    EXPECT_EQ(world.BodyCount(), 0u);
}

}  // namespace
