// Parked bodies: kinematic solid bodies kept out of Bullet's broad phase
// (kinematic_grid.h). Such a body pairs only with triggers and dynamic
// bodies, so before each step the ones near a trigger or a dynamic body are
// put into the world for that step, and contacts, trigger events and pushes
// come from Bullet as before. Queries run Bullet's own narrow tests on the
// parked bodies out of the world that their reach may meet, so they answer
// as if every body were in the world.
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

#include <algorithm>

#include "platform/services/physics/physics_internal.h"

namespace eng::physics {

namespace {

// Farther apart than this, two bodies have no contact points (Bullet's
// breaking threshold is 0.02 units; shape margins are inside the bounds).
constexpr float kPartnerMargin = 0.25f;

// Whether a sphere comes within `reach` of the segment a-b.
bool NearSegment(const btVector3& a, const btVector3& b, const btVector3& centre, btScalar reach) {
    const btVector3 d = b - a;
    const btScalar len2 = d.length2();
    btScalar t = len2 > 0 ? (centre - a).dot(d) / len2 : 0;
    t = std::clamp<btScalar>(t, 0, 1);
    return (a + d * t - centre).length2() <= reach * reach;
}

bool SphereMeetsBox(const btVector3& centre, btScalar radius, const btVector3& lo, const btVector3& hi) {
    btScalar d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar c = centre[i];
        if (c < lo[i]) d2 += (lo[i] - c) * (lo[i] - c);
        if (c > hi[i]) d2 += (c - hi[i]) * (c - hi[i]);
    }
    return d2 <= radius * radius;
}

// What a query callback's filter expects: a proxy naming the object, with
// the pair class the body would carry in the world.
btBroadphaseProxy ProxyFor(const BodyRecord& body) {
    btBroadphaseProxy proxy;
    proxy.m_clientObject = body.rigid.get();
    proxy.m_collisionFilterGroup = PhysicsWorld::Impl::PairClassGroup(body);
    proxy.m_collisionFilterMask = PhysicsWorld::Impl::PairClassMask(body);
    return proxy;
}

}  // namespace

bool PhysicsWorld::Impl::IsParkable(const BodyRecord& body) {
    return body.motion == Motion::Kinematic && !body.isTrigger && !body.character;
}

bool PhysicsWorld::Impl::IsPartner(const BodyRecord& body) { return body.isTrigger || body.motion == Motion::Dynamic; }

void PhysicsWorld::Impl::AddToWorld(BodyRecord& body) {
    // The proxy carries the body's pair class, not its layer: layers, masks
    // and ignored pairs are read from the records by the pair filter.
    world.addRigidBody(body.rigid.get(), PairClassGroup(body), PairClassMask(body));
    body.inWorld = true;
}

void PhysicsWorld::Impl::RemoveFromWorld(BodyRecord& body) {
    world.removeRigidBody(body.rigid.get());
    body.inWorld = false;
    body.hasStaleBounds = false;  // its slot may stay on staleBounds; skipped there
}

void PhysicsWorld::Impl::Place(BodyRecord& body) {
    const uint32_t slot = SlotOf(body);
    const bool park = IsParkable(body);
    if (park && !body.parked) {
        body.parked = true;
        btScalar radius = 0;
        body.shape->getBoundingSphere(body.sphereCentre, radius);
        body.sphereRadius = static_cast<float>(radius);
        parked.Insert(slot, body.rigid->getWorldTransform() * body.sphereCentre, body.sphereRadius);
        body.movedAtStep = 0;
        if (body.inWorld) {
            // Pairs it has now end or go on through the coming step, as they
            // would have; the step after decides whether it stays.
            body.neededAtStep = stepIndex;
            promoted.push_back(slot);
        }
    } else if (!park && body.parked) {
        parked.Remove(slot);
        body.parked = false;
        if (body.inWorld) std::erase(promoted, slot);
        else AddToWorld(body);
    } else if (!park && !body.inWorld) {
        AddToWorld(body);
    }

    const bool partner = IsPartner(body);
    if (partner && body.partnerIndex < 0) {
        body.partnerIndex = static_cast<int32_t>(partners.size());
        partners.push_back(slot);
    } else if (!partner && body.partnerIndex >= 0) {
        const uint32_t last = partners.back();
        partners[static_cast<size_t>(body.partnerIndex)] = last;
        bodies[last].partnerIndex = body.partnerIndex;
        partners.pop_back();
        body.partnerIndex = -1;
    }
}

void PhysicsWorld::Impl::Unplace(BodyRecord& body) {
    const uint32_t slot = SlotOf(body);
    if (body.inWorld) RemoveFromWorld(body);
    if (body.parked) {
        parked.Remove(slot);
        std::erase(promoted, slot);
        body.parked = false;
    }
    if (body.partnerIndex >= 0) {
        const uint32_t last = partners.back();
        partners[static_cast<size_t>(body.partnerIndex)] = last;
        bodies[last].partnerIndex = body.partnerIndex;
        partners.pop_back();
        body.partnerIndex = -1;
    }
}

void PhysicsWorld::Impl::MoveParked(BodyRecord& body, const btTransform& before) {
    if (!body.inWorld && body.movedAtStep != stepIndex) {
        body.stepStart = before;
        body.movedAtStep = stepIndex;
    }
    parked.Move(SlotOf(body), body.rigid->getWorldTransform() * body.sphereCentre);
}

void PhysicsWorld::Impl::PromoteNearPartners() {
    const uint64_t step = stepIndex;
    if (parked.Count() > 0) {
        for (uint32_t p : partners) {
            const BodyRecord& partner = bodies[p];
            if (!partner.inWorld) continue;
            btVector3 lo, hi;
            partner.shape->getAabb(partner.rigid->getWorldTransform(), lo, hi);
            const btVector3 margin(kPartnerMargin, kPartnerMargin, kPartnerMargin);
            lo -= margin;
            hi += margin;
            parked.ForBox(lo, hi, [&](uint32_t slot, const KinematicGrid::Entry& e) {
                if (!SphereMeetsBox(e.centre, e.radius, lo, hi) || !ShouldPair(p, slot)) return;
                BodyRecord& body = bodies[slot];
                body.neededAtStep = step;
                if (body.inWorld) return;
                // Bullet derives a kinematic body's velocity from where it
                // stood at the last step.
                body.rigid->setInterpolationWorldTransform(body.movedAtStep == step ? body.stepStart
                                                                                    : body.rigid->getWorldTransform());
                AddToWorld(body);
                promoted.push_back(slot);
            });
        }
    }
    for (size_t i = 0; i < promoted.size();) {
        BodyRecord& body = bodies[promoted[i]];
        if (body.neededAtStep == step) {
            ++i;
            continue;
        }
        RemoveFromWorld(body);
        promoted[i] = promoted.back();
        promoted.pop_back();
    }
}

void PhysicsWorld::Impl::RayTest(const btVector3& from, const btVector3& to,
                                 btCollisionWorld::RayResultCallback& callback) const {
    world.rayTest(from, to, callback);
    if (parked.Count() == promoted.size()) return;
    const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    parked.ForSegment(from, to, 0, [&](uint32_t slot, const KinematicGrid::Entry& e) {
        const BodyRecord& body = bodies[slot];
        if (body.inWorld || callback.m_closestHitFraction == 0) return;
        if (!NearSegment(from, to, e.centre, e.radius)) return;
        btBroadphaseProxy proxy = ProxyFor(body);
        if (!callback.needsCollision(&proxy)) return;
        btCollisionWorld::rayTestSingle(fromT, toT, body.rigid.get(), body.shape.get(), body.rigid->getWorldTransform(),
                                        callback);
    });
}

void PhysicsWorld::Impl::SweepTest(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                                   btCollisionWorld::ConvexResultCallback& callback) const {
    world.convexSweepTest(shape, from, to, callback, 0);
    if (parked.Count() == promoted.size()) return;
    btVector3 localCentre;
    btScalar castRadius = 0;
    shape->getBoundingSphere(localCentre, castRadius);
    castRadius += localCentre.length();
    const btVector3& a = from.getOrigin();
    const btVector3& b = to.getOrigin();
    parked.ForSegment(a, b, static_cast<float>(castRadius), [&](uint32_t slot, const KinematicGrid::Entry& e) {
        const BodyRecord& body = bodies[slot];
        if (body.inWorld || callback.m_closestHitFraction == 0) return;
        if (!NearSegment(a, b, e.centre, e.radius + castRadius)) return;
        btBroadphaseProxy proxy = ProxyFor(body);
        if (!callback.needsCollision(&proxy)) return;
        btCollisionWorld::objectQuerySingle(shape, from, to, body.rigid.get(), body.shape.get(),
                                            body.rigid->getWorldTransform(), callback, 0);
    });
}

void PhysicsWorld::Impl::ContactTest(btCollisionObject* object, btCollisionWorld::ContactResultCallback& callback) {
    world.contactTest(object, callback);
    if (parked.Count() == promoted.size()) return;
    btVector3 lo, hi;
    object->getCollisionShape()->getAabb(object->getWorldTransform(), lo, hi);
    parked.ForBox(lo, hi, [&](uint32_t slot, const KinematicGrid::Entry& e) {
        BodyRecord& body = bodies[slot];
        if (body.inWorld || body.rigid.get() == object) return;
        if (!SphereMeetsBox(e.centre, e.radius, lo, hi)) return;
        btBroadphaseProxy proxy = ProxyFor(body);
        if (!callback.needsCollision(&proxy)) return;
        world.contactPairTest(object, body.rigid.get(), callback);
    });
}

}  // namespace eng::physics
