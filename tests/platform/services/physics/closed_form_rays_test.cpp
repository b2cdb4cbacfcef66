// Rays against spheres, capsules and boxes answered in closed form must give
// what Bullet's own narrow test gives: the same bodies, distances, points and
// normals, for rays that hit square on, graze the edge, start inside, stop
// short or have no length, on turned shapes in the world and parked.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "physics_test_util.h"

namespace eng::physics {
namespace {

using testing::PhysicsFixture;
using ClosedFormRays = PhysicsFixture;

struct ShapeCase {
    const char* name;
    Shape shape;
    float reach;  // round the shape's centre, where rays start and aim
};

// The raptor's hit volumes among them: a thick and a thin capsule, a head box
// whose margin is cut to a tenth of its smallest half extent.
std::vector<ShapeCase> Shapes() {
    return {
        {"sphere", SphereShape{0.3f}, 0.5f},
        {"body capsule", CapsuleShape{0.245f, 1.05f}, 0.8f},
        {"tail capsule", CapsuleShape{0.033f, 0.462f}, 0.3f},
        {"ball capsule", CapsuleShape{0.4f, 0.5f}, 0.6f},
        {"head box", BoxShape{{0.1155f, 0.102f, 0.209f}}, 0.4f},
        {"crate", BoxShape{{1.0f, 0.5f, 2.0f}}, 2.5f},
        {"plate", BoxShape{{1.5f, 0.004f, 0.8f}}, 1.8f},
    };
}

struct Answer {
    std::optional<RayHit> nearest;
    std::vector<RayHit> all;
};

Answer Ask(PhysicsWorld& world, bool closedForm, Vec3 origin, Vec3 direction, float length) {
    world.SetClosedFormRays(closedForm);
    Answer a;
    a.nearest = world.Raycast(origin, direction, length);
    world.RaycastAll(origin, direction, length, a.all);
    return a;
}

// Bullet's cast stops anywhere within a millimetre of the surface (measured
// along its normal), so along the ray the two may part by a millimetre over
// how squarely the ray meets it, and round a rounded edge the normal turns
// with that. A ray that meets the surface squarely lands within a tenth of a
// millimetre.
void ExpectSame(const std::optional<RayHit>& ours, const std::optional<RayHit>& bullet, Vec3 direction) {
    ASSERT_EQ(ours.has_value(), bullet.has_value());
    if (!ours) return;
    EXPECT_EQ(ours->body, bullet->body);
    const float facing = std::fabs(Dot(bullet->normal, Normalize(direction)));
    if (facing > 0.5f) {
        EXPECT_NEAR(ours->distance, bullet->distance, 1e-4f);
        testing::ExpectNear(ours->point, bullet->point, 1e-4f);
        testing::ExpectNear(ours->normal, bullet->normal, 1e-3f);
        return;
    }
    const float window = 1e-3f / std::max(facing, 0.02f);
    EXPECT_NEAR(ours->distance, bullet->distance, window);
    testing::ExpectNear(ours->point, bullet->point, window);
    EXPECT_GT(Dot(ours->normal, bullet->normal), 0.9f);
}

void ExpectSame(const Answer& ours, const Answer& bullet, Vec3 direction) {
    ExpectSame(ours.nearest, bullet.nearest, direction);
    ASSERT_EQ(ours.all.size(), bullet.all.size());
    for (size_t i = 0; i < ours.all.size(); ++i) ExpectSame(ours.all[i], bullet.all[i], direction);
}

Vec3 RandomUnit(std::mt19937& rng) {
    std::normal_distribution<float> g(0, 1);
    for (;;) {
        const Vec3 v{g(rng), g(rng), g(rng)};
        if (LengthSquared(v) > 1e-4f) return Normalize(v);
    }
}

TEST_F(ClosedFormRays, AnswerAsBulletsOwnTestForRandomAndGrazingRays) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> unit(0, 1);
    int hits = 0, grazes = 0;
    for (const ShapeCase& shape : Shapes()) {
        for (const Motion motion : {Motion::Static, Motion::Kinematic}) {
            SCOPED_TRACE(std::string(shape.name) + (motion == Motion::Static ? " in the world" : " parked"));
            PhysicsWorld w;
            BodyDesc d;
            d.shape = shape.shape;
            d.motion = motion;
            d.position = {3.0f, 1.0f, -2.0f};
            d.rotation = Quat::Euler(360 * unit(rng), 360 * unit(rng), 360 * unit(rng));
            ASSERT_TRUE(w.CreateBody(d));
            const float r = shape.reach;
            for (int i = 0; i < 600; ++i) {
                // From round the shape (a quarter from inside its reach) to a
                // point near it; some rays stop short of it.
                const Vec3 origin = d.position + RandomUnit(rng) * (r * (i % 4 == 0 ? unit(rng) : 1 + 4 * unit(rng)));
                const Vec3 aim = d.position + RandomUnit(rng) * (r * unit(rng));
                const float length = (i % 5 == 0 ? unit(rng) : 2.0f) * Length(aim - origin);
                SCOPED_TRACE(i);
                const Answer bullet = Ask(w, false, origin, aim - origin, length);
                ExpectSame(Ask(w, true, origin, aim - origin, length), bullet, aim - origin);
                hits += bullet.nearest.has_value();
            }
            // Grazing: slide a ray sideways until Bullet's test stops hitting,
            // then ask either side of that edge.
            for (int i = 0; i < 60; ++i) {
                const Vec3 dir = RandomUnit(rng);
                Vec3 side = Normalize(Cross(dir, RandomUnit(rng)));
                const Vec3 start = d.position - dir * (3 * r);
                auto hitsAt = [&](float offset) {
                    w.SetClosedFormRays(false);
                    return w.Raycast(start + side * offset, dir, 6 * r).has_value();
                };
                if (!hitsAt(0)) continue;
                float in = 0, out = 2 * r;
                for (int k = 0; k < 40; ++k) {
                    const float mid = 0.5f * (in + out);
                    (hitsAt(mid) ? in : out) = mid;
                }
                for (const float off : {-1e-3f, -1e-4f, 1e-4f, 1e-3f}) {
                    SCOPED_TRACE(::testing::Message() << "graze " << i << " off the edge by " << off);
                    const Vec3 o = start + side * (in + off);
                    ExpectSame(Ask(w, true, o, dir, 6 * r), Ask(w, false, o, dir, 6 * r), dir);
                }
                ++grazes;
            }
        }
    }
    EXPECT_GT(hits, 1000) << "the random rays should mostly meet their shape";
    EXPECT_GT(grazes, 500);
}

TEST_F(ClosedFormRays, RaysStartingInsideOrWithoutLengthAnswerAsBullet) {
    // A capsule, a sphere and a box in a row along X, the capsule parked.
    BodyDesc capsule;
    capsule.shape = CapsuleShape{0.5f, 2.0f};
    capsule.motion = Motion::Kinematic;
    ASSERT_TRUE(world.CreateBody(capsule));
    BodyDesc sphere;
    sphere.shape = SphereShape{0.5f};
    sphere.position = {3, 0, 0};
    ASSERT_TRUE(world.CreateBody(sphere));
    AddBox({6, 0, 0}, {0.5f, 0.5f, 0.5f}, Motion::Kinematic);
    struct Row {
        const char* what;
        Vec3 origin, direction;
        float length;
    };
    const Row rows[] = {
        {"capsule's axis, out along it", {0, 0.2f, 0}, {1, 0, 0}, 10},
        {"in the capsule's skin, heading in", {0.3f, 0.7f, 0}, {-1, 0, 0}, 10},
        {"in the capsule's skin, heading out", {0.3f, 0.7f, 0}, {1, 0, 0}, 10},
        {"sphere's centre", {3, 0, 0}, {1, 0.1f, 0}, 10},
        {"in the sphere, heading in", {3.3f, 0, 0}, {-1, 0, 0}, 10},
        {"in the box's core", {6, 0.1f, 0}, {-1, 0, 0}, 10},
        {"in the box's margin, heading in", {6.48f, 0, 0}, {-1, 0, 0}, 10},
        {"in the box's margin, heading out", {6.48f, 0, 0}, {1, 0, 0}, 10},
        {"on the box's face, heading in", {6.5f, 0, 0}, {-1, 0, 0}, 10},
        {"ends on the sphere's skin", {1.5f, 0, 0}, {1, 0, 0}, 1.0f},
        {"no direction", {-2, 0, 0}, {0, 0, 0}, 10},
        {"no length", {-2, 0, 0}, {1, 0, 0}, 0},
        {"length under a millimetre from the capsule", {-0.5005f, 0, 0}, {1, 0, 0}, 0.0002f},
        {"along the row", {-5, 0, 0}, {1, 0, 0}, 20},
        {"down through the sphere's centre", {3, 5, 0}, {0, -1, 0}, 10},
        {"down the capsule's axis", {0, 5, 0}, {0, -1, 0}, 10},
        {"back along the row from inside the box", {6.2f, 0, 0}, {-1, 0, 0}, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectSame(Ask(world, true, row.origin, row.direction, row.length),
                   Ask(world, false, row.origin, row.direction, row.length), row.direction);
    }
}

}  // namespace
}  // namespace eng::physics
