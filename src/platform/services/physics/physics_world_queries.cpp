// PhysicsWorld's ray, ray-walk, sphere and line queries, in Bullet's terms (the
// service's own, in engine types, are in physics_service_queries.cpp). The
// callbacks live on the stack and write straight into the result, so only
// RaycastAll's output vector allocates.
//
// Rays against spheres, capsules and boxes (every creature hit volume) skip
// Bullet's narrow test: it walks the ray towards the shape by conservative
// advancement, asking GJK at each step how far the point is from the shape's
// core (a point, a segment, a box) less its margin. For these three shapes
// that distance has a closed form, so the same walk runs here in a few dozen
// operations and stops where Bullet's does.
#include "platform/services/physics/physics_internal.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace eng::physics {

namespace {

// GJK is exact on curved convex shapes (capsules, spheres) where Bullet's
// default sub-simplex cast is off by a millimetre or more.
constexpr unsigned kRayFlags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

struct QuerySegment {
    btVector3 from;
    btVector3 to;
    float length = 0;
};

// The segment to test, or false when the direction or the length is useless.
bool MakeSegment(Vec3 origin, Vec3 direction, float maxDistance, QuerySegment& out) {
    float len = Length(direction);
    if (!(len > kEpsilon) || !(maxDistance > 0) || !std::isfinite(len)) return false;
    out.length = std::min(maxDistance, kMaxQueryDistance);
    out.from = ToBullet(origin);
    out.to = ToBullet(origin + direction * (out.length / len));
    return true;
}

// ---- Closed-form narrow test -------------------------------------------------

// Bullet's GJK cast: within this of the shape counts as touching, and a ray
// that takes more steps than this to get there misses.
constexpr btScalar kCastTolerance = 0.001f;
constexpr int kCastMaxSteps = 32;
// Nearer than this to a shape's core GJK runs into its own tolerances (a ray
// starting inside a box), and its answer there is left to Bullet itself; so
// is every answer for a shape whose margin is thinner than this (a box under
// 5 cm across, its margin cut to a tenth of its half size), which such rays
// reach.
constexpr btScalar kNearCore = 0.002f;
constexpr btScalar kThinMargin = 0.005f;

// A sphere, capsule or box as a core box (zero extents but along the axis
// for a capsule, none for a sphere) rounded by a margin, as GJK sees it.
struct RoundedBox {
    btVector3 half{0, 0, 0};
    btScalar margin = 0;
};

bool AsRoundedBox(const btCollisionShape* shape, RoundedBox& out) {
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            out.half.setZero();
            out.margin = static_cast<const btSphereShape*>(shape)->getMargin();
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            out.half.setZero();
            out.half[capsule->getUpAxis()] = capsule->getHalfHeight();
            out.margin = capsule->getMargin();
            break;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(shape);
            out.half = box->getHalfExtentsWithoutMargin();
            out.margin = box->getMargin();
            break;
        }
        default: return false;
    }
    return out.margin >= kThinMargin;
}

// How far `p` is from the shape (negative inside its margin) and the outward
// direction from the core's nearest point. False within kNearCore of the core.
bool DistanceTo(const RoundedBox& shape, const btVector3& p, btScalar& distance, btVector3& normal) {
    const btVector3 core(std::clamp(p.x(), -shape.half.x(), shape.half.x()),
                         std::clamp(p.y(), -shape.half.y(), shape.half.y()),
                         std::clamp(p.z(), -shape.half.z(), shape.half.z()));
    const btVector3 v = p - core;
    const btScalar len2 = v.length2();
    if (!(len2 >= kNearCore * kNearCore)) return false;
    const btScalar len = std::sqrt(len2);
    normal = v / len;
    distance = len - shape.margin;
    return true;
}

enum class Cast { Hit, Miss, AskBullet };

// Bullet's GJK cast of the segment from-to (in the shape's frame) against the
// shape: the fraction where it touches and the normal there. A segment that
// starts inside the margin hits at 0 heading inwards and misses heading out.
Cast CastSegment(const RoundedBox& shape, const btVector3& from, const btVector3& to, btScalar& fraction,
                 btVector3& normal) {
    const btVector3 r = to - from;
    btScalar distance = 0;
    btVector3 n;
    if (!DistanceTo(shape, from, distance, n)) return Cast::AskBullet;
    btScalar lambda = 0, last = 0;
    bool steppedIn = false;
    for (int step = 1; distance > kCastTolerance; ++step) {
        if (step > kCastMaxSteps) return Cast::Miss;
        const btScalar approach = r.dot(n);
        if (!(approach < 0)) return Cast::Miss;  // heading away: the next step would go back
        lambda -= distance / approach;
        if (lambda > 1 || lambda <= last) return Cast::Miss;
        last = lambda;
        btVector3 p;
        p.setInterpolate3(from, to, lambda);
        if (!DistanceTo(shape, p, distance, n)) return Cast::AskBullet;
        if (distance < 0) {  // stepped into the margin: touching here
            steppedIn = true;
            break;
        }
    }
    if (!steppedIn && !(n.dot(r) < 0)) return Cast::Miss;  // touching (or inside) while heading away
    fraction = lambda;
    normal = n;
    return Cast::Hit;
}

// The narrow ray test of one body in closed form, reporting to `callback` as
// btCollisionWorld::rayTestSingle would. False, having reported nothing, for
// shapes it does not know and rays it leaves to Bullet.
bool RayTestPrimitive(const btVector3& from, const btVector3& to, const btCollisionObject* object,
                      btCollisionWorld::RayResultCallback& callback) {
    RoundedBox shape;
    if (!AsRoundedBox(object->getCollisionShape(), shape)) return false;
    const btTransform& at = object->getWorldTransform();
    btScalar fraction = 0;
    btVector3 normal;
    switch (CastSegment(shape, at.invXform(from), at.invXform(to), fraction, normal)) {
        case Cast::AskBullet: return false;
        case Cast::Miss: return true;
        case Cast::Hit: break;
    }
    if (fraction < callback.m_closestHitFraction) {
        btVector3 world = at.getBasis() * normal;
        world.normalize();
        btCollisionWorld::LocalRayResult result(object, nullptr, world, fraction);
        callback.addSingleResult(result, true);
    }
    return true;
}

btVector3 WorldNormal(const btCollisionObject* object, const btVector3& normal, bool inWorldSpace) {
    btVector3 n = inWorldSpace ? normal : object->getWorldTransform().getBasis() * normal;
    return n.fuzzyZero() ? n : n.normalized();
}

RayHit MakeHit(const PhysicsWorld::Impl& w, const btCollisionObject* object, const btVector3& point,
               const btVector3& normal, float distance) {
    uint32_t slot = w.SlotOf(object);
    const BodyRecord& body = w.bodies[slot];
    return {FromBullet(point), FromBullet(normal), distance, body.Id(slot), body.userData};
}

// Both walks of a ray query (Bullet's world and the parked bodies) ask the
// callback whether to run the narrow test on an object just before they run
// it: a sphere, capsule or box is tested here, in closed form, and declined.
bool WantsBulletRayTest(const PhysicsWorld::Impl& w, const btBroadphaseProxy* proxy, uint32_t mask,
                        QueryTriggers triggers, const QuerySegment& segment,
                        const btCollisionWorld::RayResultCallback& callback) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!w.PassesQuery(object, mask, triggers)) return false;
    if (!w.closedFormRays) return true;
    // The callbacks' own results are what the test writes; the const is Bullet's.
    return !RayTestPrimitive(segment.from, segment.to, object,
                             const_cast<btCollisionWorld::RayResultCallback&>(callback));
}

struct NearestRay : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& w;
    uint32_t mask;
    QueryTriggers triggers;
    const QuerySegment& segment;
    btVector3 normal;

    NearestRay(const PhysicsWorld::Impl& world, uint32_t m, QueryTriggers t, const QuerySegment& s)
        : w(world), mask(m), triggers(t), segment(s) {
        m_flags = kRayFlags;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return WantsBulletRayTest(w, proxy, mask, triggers, segment, *this);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace);
        return r.m_hitFraction;
    }
};

// Keeps one hit per body, its nearest: concave shapes report a hit per
// triangle crossed.
struct EveryRayHit : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& w;
    uint32_t mask;
    QueryTriggers triggers;
    const QuerySegment& segment;
    std::vector<RayHit>& hits;

    EveryRayHit(const PhysicsWorld::Impl& world, uint32_t m, QueryTriggers t, const QuerySegment& s,
                std::vector<RayHit>& out)
        : w(world), mask(m), triggers(t), segment(s), hits(out) {
        m_flags = kRayFlags;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return WantsBulletRayTest(w, proxy, mask, triggers, segment, *this);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_collisionObject = r.m_collisionObject;
        const float distance = static_cast<float>(r.m_hitFraction) * segment.length;
        const uint32_t slot = w.SlotOf(r.m_collisionObject);
        auto same = std::find_if(hits.begin(), hits.end(), [slot](const RayHit& h) { return h.body.index == slot; });
        if (same != hits.end() && same->distance <= distance) return m_closestHitFraction;
        btVector3 point = segment.from.lerp(segment.to, r.m_hitFraction);
        RayHit hit = MakeHit(w, r.m_collisionObject, point,
                             WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace), distance);
        if (same != hits.end()) {
            *same = hit;
        } else {
            hits.push_back(hit);
        }
        return m_closestHitFraction;  // keep 1: every body along the whole ray
    }
};

// Stops the whole query (both walks give up at a closest fraction of 0) at
// the first hit the filter says blocks.
struct AnyRayHit : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& w;
    uint32_t mask;
    QueryTriggers triggers;
    const QuerySegment& segment;
    PhysicsWorld::RayHitFilter blocks;
    const void* context;
    bool blocked = false;

    AnyRayHit(const PhysicsWorld::Impl& world, uint32_t m, QueryTriggers t, const QuerySegment& s,
              PhysicsWorld::RayHitFilter f, const void* c)
        : w(world), mask(m), triggers(t), segment(s), blocks(f), context(c) {
        m_flags = kRayFlags;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return !blocked && WantsBulletRayTest(w, proxy, mask, triggers, segment, *this);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
        if (blocked || !blocks(context, w.Of(r.m_collisionObject).userData)) return m_closestHitFraction;
        blocked = true;
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = 0;
        return 0;
    }
};

struct NearestSweep : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld::Impl& w;
    uint32_t mask;
    QueryTriggers triggers;
    const btCollisionObject* object = nullptr;
    btVector3 point;
    btVector3 normal;

    NearestSweep(const PhysicsWorld::Impl& world, uint32_t m, QueryTriggers t) : w(world), mask(m), triggers(t) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return w.PassesQuery(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Bullet reports a body the sphere starts in as a hit at 0. Skip it so
        // a cast fired from inside a body (a camera sphere starting in the
        // player's head) looks past it.
        if (r.m_hitFraction <= 0) return m_closestHitFraction;
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        object = r.m_hitCollisionObject;
        point = r.m_hitPointLocal;  // Bullet passes the world point in this field
        normal = WorldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorldSpace);
        return r.m_hitFraction;
    }
};

}  // namespace

std::optional<RayHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                            QueryTriggers triggers) const {
    QuerySegment seg;
    if (!layerMask || !MakeSegment(origin, direction, maxDistance, seg)) return std::nullopt;
    impl_->RefreshStaleBounds();
    NearestRay callback(*impl_, layerMask, triggers, seg);
    impl_->RayTest(seg.from, seg.to, callback);
    if (!callback.hasHit()) return std::nullopt;
    btVector3 point = seg.from.lerp(seg.to, callback.m_closestHitFraction);
    return MakeHit(*impl_, callback.m_collisionObject, point, callback.normal,
                   static_cast<float>(callback.m_closestHitFraction) * seg.length);
}

size_t PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, std::vector<RayHit>& hits,
                                uint32_t layerMask, QueryTriggers triggers) const {
    hits.clear();
    QuerySegment seg;
    if (!layerMask || !MakeSegment(origin, direction, maxDistance, seg)) return 0;
    impl_->RefreshStaleBounds();
    EveryRayHit callback(*impl_, layerMask, triggers, seg, hits);
    impl_->RayTest(seg.from, seg.to, callback);
    // Bullet reports in broadphase order; callers walk hits nearest first.
    std::sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return hits.size();
}

bool PhysicsWorld::RaycastAny(Vec3 origin, Vec3 direction, float maxDistance, RayHitFilter blocks, const void* context,
                              uint32_t layerMask, QueryTriggers triggers) const {
    QuerySegment seg;
    if (!blocks || !layerMask || !MakeSegment(origin, direction, maxDistance, seg)) return false;
    impl_->RefreshStaleBounds();
    AnyRayHit callback(*impl_, layerMask, triggers, seg, blocks, context);
    impl_->RayTest(seg.from, seg.to, callback);
    return callback.blocked;
}

std::optional<RayHit> PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                               uint32_t layerMask, QueryTriggers triggers) const {
    QuerySegment seg;
    if (!layerMask || !(radius > 0) || !MakeSegment(origin, direction, maxDistance, seg)) return std::nullopt;
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), seg.from);
    btTransform to(btQuaternion::getIdentity(), seg.to);
    impl_->RefreshStaleBounds();
    NearestSweep callback(*impl_, layerMask, triggers);
    impl_->SweepTest(&sphere, from, to, callback);
    if (!callback.hasHit()) return std::nullopt;
    return MakeHit(*impl_, callback.object, callback.point, callback.normal,
                   static_cast<float>(callback.m_closestHitFraction) * seg.length);
}

std::optional<RayHit> PhysicsWorld::Linecast(Vec3 from, Vec3 to, uint32_t layerMask, QueryTriggers triggers) const {
    return Raycast(from, to - from, Length(to - from), layerMask, triggers);
}

void PhysicsWorld::SetClosedFormRays(bool on) { impl_->closedFormRays = on; }

}  // namespace eng::physics
