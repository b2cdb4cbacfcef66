// PhysicsWorld's ray, ray-walk, sphere and line queries, in Bullet's terms (the
// service's own, in engine types, are in physics_service_queries.cpp). The
// callbacks live on the stack and write straight into the result, so only
// RaycastAll's output vector allocates.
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

struct NearestRay : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& w;
    uint32_t mask;
    QueryTriggers triggers;
    btVector3 normal;

    NearestRay(const PhysicsWorld::Impl& world, uint32_t m, QueryTriggers t) : w(world), mask(m), triggers(t) {
        m_flags = kRayFlags;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return w.PassesQuery(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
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
        return w.PassesQuery(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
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
    NearestRay callback(*impl_, layerMask, triggers);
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

}  // namespace eng::physics
