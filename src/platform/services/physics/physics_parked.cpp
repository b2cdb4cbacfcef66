// Parked bodies: kinematic solid bodies kept out of Bullet's broad phase
// (kinematic_grid.h). Such a body pairs only with triggers and dynamic
// bodies, so before each step the ones near a trigger or a dynamic body are
// put into the world for that step, and contacts, trigger events and pushes
// come from Bullet as before. Queries run Bullet's own narrow tests on the
// parked bodies out of the world that their reach may meet, so they answer
// as if every body were in the world.
//
// Groups: a creature's hit volumes are listed through one sphere round all
// of them and ride on the creature's root placement; a member's own
// transform is computed from the root only when something reaches the group.
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

#include <algorithm>
#include <cmath>

#include "platform/services/physics/physics_internal.h"

namespace eng::physics {

namespace {

// Farther apart than this, two bodies have no contact points (Bullet's
// breaking threshold is 0.02 units; shape margins are inside the bounds).
constexpr float kPartnerMargin = 0.25f;

// Whether a sphere comes within `reach` of the segment a-b.
bool NearSegment(const btVector3& a, const btVector3& b, const btVector3& centre, btScalar reach) {
    // t is the fraction along a-b nearest the centre, clamped so that points beyond an end measure
    // to that end. With a at x=0, b at x=10 and the centre at (12,1,0), t goes from 1.2 to 1 and
    // the squared distance is 5: a reach of 3 meets it, a reach of 2 does not. A segment of no
    // length gives t = 0, a plain point test.
    const btVector3 d = b - a;
    const btScalar len2 = d.length2();
    btScalar t = len2 > 0 ? (centre - a).dot(d) / len2 : 0;
    t = std::clamp<btScalar>(t, 0, 1);
    return (a + d * t - centre).length2() <= reach * reach;
}

// Whether the segment a-b, taken into the body's frame, comes within `pad`
// of the body's box there. Cheaper by far than the narrow test it spares,
// and it never turns one away that could hit: the box holds the shape and
// its margin.
bool SegmentNearBodyBox(const BodyRecord& body, const btVector3& a, const btVector3& b, btScalar pad) {
    // Widens the box a little so that rounding in the transforms cannot turn away a segment that
    // just grazes it.
    constexpr btScalar kSlack = 0.01f;
    const btTransform inv = body.rigid->getWorldTransform().inverse();
    // A rigid transform keeps fractions along the segment, so the slab test can run in the body's
    // frame, where the box is axis-aligned.
    const btVector3 la = inv * a, d = inv * b - la;
    btScalar t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        const btScalar lo = body.boxLo[i] - pad - kSlack, hi = body.boxHi[i] + pad + kSlack;
        // Nearly parallel to these two faces, so the division below would blow up. The segment
        // then lies between them for its whole length or not at all.
        if (std::fabs(d[i]) < 1e-9f) {
            if (la[i] < lo || la[i] > hi) return false;
            continue;
        }
        // The fractions at which the segment crosses the two faces. Travelling backwards they come
        // out reversed: from 5 with d = -10 against faces at -1 and 1, u0 is 0.6 and u1 is 0.4,
        // hence the swap.
        btScalar u0 = (lo - la[i]) / d[i], u1 = (hi - la[i]) / d[i];
        if (u0 > u1) std::swap(u0, u1);
        // t0..t1 is the part of the segment inside the slabs tested so far. It starts as 0..1, so
        // crossings beyond either end do not count, and once it is empty the box is missed.
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
        if (t0 > t1) return false;
    }
    return true;
}

// Sums the squared distance from the centre to the box axis by axis; an axis on which the centre
// lies between the faces adds nothing. For a box of 0..1 and a centre at (3, 0.5, 0.5) the sum is
// 4, so a radius of 2 just touches, which counts as meeting.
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
    // A temporary that is not registered with the broad phase; it lasts just long enough for the
    // callback's needsCollision to read it.
    btBroadphaseProxy proxy;
    proxy.m_clientObject = body.rigid.get();
    proxy.m_collisionFilterGroup = PhysicsWorld::Impl::PairClassGroup(body);
    proxy.m_collisionFilterMask = PhysicsWorld::Impl::PairClassMask(body);
    return proxy;
}

}  // namespace

// Triggers are left out because they are partners, so no body is both parkable and a partner.
// Bodies carrying a character state stay in the world as well.
bool PhysicsWorld::Impl::IsParkable(const BodyRecord& body) {
    return body.motion == Motion::Kinematic && !body.isTrigger && !body.character;
}

// A static body that is not a trigger is neither partner nor parkable: Place puts it straight into
// the world and on no list.
bool PhysicsWorld::Impl::IsPartner(const BodyRecord& body) { return body.isTrigger || body.motion == Motion::Dynamic; }

void PhysicsWorld::Impl::AddToWorld(BodyRecord& body) {
    // The proxy carries the body's pair class, not its layer: layers, masks
    // and ignored pairs are read from the records by the pair filter.
    world.addRigidBody(body.rigid.get(), PairClassGroup(body), PairClassMask(body));
    // The flag and the group's count must change together with Bullet's world: queries skip bodies
    // marked inWorld, and the count tells SetGroupPose whether members have to be placed at once.
    body.inWorld = true;
    if (body.group >= 0) ++groups[static_cast<size_t>(body.group)].inWorldMembers;
}

// Leaves the promoted list alone; a caller removing a promoted body must take its slot off that
// list itself.
void PhysicsWorld::Impl::RemoveFromWorld(BodyRecord& body) {
    world.removeRigidBody(body.rigid.get());
    body.inWorld = false;
    body.hasStaleBounds = false;  // its slot may stay on staleBounds; skipped there
    if (body.group >= 0) --groups[static_cast<size_t>(body.group)].inWorldMembers;
}

// Compares where the body should be with its flags and makes just the changes needed, so calling
// it again with nothing changed does nothing.
void PhysicsWorld::Impl::Place(BodyRecord& body) {
    const uint32_t slot = SlotOf(body);
    const bool park = IsParkable(body);
    // Group members must be parked, so a body that no longer qualifies leaves its group first. It
    // is not relisted, since it is about to come off the grid anyway.
    if (!park && body.group >= 0) LeaveGroup(slot, false);
    if (park && !body.parked) {
        body.parked = true;
        btScalar radius = 0;
        // The bounds are measured once, in the body's own frame, so a later move needs only to
        // transform the centre. They hold for the shape as it is at this moment.
        body.shape->getBoundingSphere(body.sphereCentre, radius);
        body.sphereRadius = static_cast<float>(radius);
        body.shape->getAabb(btTransform::getIdentity(), body.boxLo, body.boxHi);
        parked.Insert(slot, body.rigid->getWorldTransform() * body.sphereCentre, body.sphereRadius);
        // stepIndex starts at 1, so 0 means the body has not moved in the current step.
        body.movedAtStep = 0;
        if (body.inWorld) {
            // Pairs it has now end or go on through the coming step, as they
            // would have; the step after decides whether it stays.
            body.neededAtStep = stepIndex;
            promoted.push_back(slot);
        }
    } else if (!park && body.parked) {
        // A body that has just left its group is already off the grid at this point.
        parked.Remove(slot);
        body.parked = false;
        // A promoted body is in the world already and now stays there. Its slot must come off the
        // promoted list, or PromoteNearPartners would take it out again later.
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
        // Swap removal: the last partner fills the gap and learns its new index. With partners 4,
        // 7, 9, removing 7 leaves 4, 9 and gives body 9 index 1. If the body is itself the last
        // one, these writes hit its own entry, which is why its index is reset to -1 last.
        const uint32_t last = partners.back();
        partners[static_cast<size_t>(body.partnerIndex)] = last;
        bodies[last].partnerIndex = body.partnerIndex;
        partners.pop_back();
        body.partnerIndex = -1;
    }
}

void PhysicsWorld::Impl::Unplace(BodyRecord& body) {
    const uint32_t slot = SlotOf(body);
    // Leaving the group comes before leaving the world. LeaveGroup takes an in-world member off
    // the group's count and clears body.group, so RemoveFromWorld does not count it down a second
    // time.
    if (body.group >= 0) LeaveGroup(slot, false);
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

// Expects the rigid body to hold the new transform already; `before` is the one it replaced, used
// just for bodies outside a group.
void PhysicsWorld::Impl::MoveParked(BodyRecord& body, const btTransform& before) {
    if (body.group >= 0) {
        // Moved within its group: the root stays, the offset changes.
        const uint32_t g = static_cast<uint32_t>(body.group);
        GroupRecord& group = groups[g];
        // Only the first change in a step saves the old offset; saving later ones would lose where
        // the member stood as the step began.
        if (body.relMovedAtStep != stepIndex) {
            body.relStepStart = body.rel;
            body.relMovedAtStep = stepIndex;
        }
        // The inverse of root * rel: with an unrotated root at (10,0,0) and the body now at
        // (12,1,0), rel becomes (2,1,0).
        body.rel = group.root.inverse() * body.rigid->getWorldTransform();
        group.boundDirty = true;
        QueueGroup(g);
        return;
    }
    // stepStart is read when a body is promoted, so one already in the world does not need it.
    if (!body.inWorld && body.movedAtStep != stepIndex) {
        body.stepStart = before;
        body.movedAtStep = stepIndex;
    }
    // The sphere's radius does not change with a move, so the grid needs just the new centre.
    parked.Move(SlotOf(body), body.rigid->getWorldTransform() * body.sphereCentre);
}

// Works in two passes: the first stamps each parked body near a partner with the coming step and
// adds the missing ones to the world, the second removes promoted bodies whose stamp is older. The
// stamp keeps a body that stays near a partner in the world from step to step, without removing
// and adding it again.
void PhysicsWorld::Impl::PromoteNearPartners() {
    const uint64_t step = stepIndex;
    // With nothing on either grid the search is skipped, but the second pass still runs.
    if (parked.Count() > 0 || groupGrid.Count() > 0) {
        for (uint32_t p : partners) {
            const BodyRecord& partner = bodies[p];
            // A partner outside Bullet's world can form no pairs in the step, so it promotes
            // nothing.
            if (!partner.inWorld) continue;
            btVector3 lo, hi;
            partner.shape->getAabb(partner.rigid->getWorldTransform(), lo, hi);
            const btVector3 margin(kPartnerMargin, kPartnerMargin, kPartnerMargin);
            lo -= margin;
            hi += margin;
            auto promote = [&](uint32_t slot, const btVector3& centre, btScalar radius) {
                // ShouldPair is asked here so that a body which layers, masks or an ignore list
                // keep apart from this partner is not promoted for it.
                if (!SphereMeetsBox(centre, radius, lo, hi) || !ShouldPair(p, slot)) return;
                BodyRecord& body = bodies[slot];
                body.neededAtStep = step;
                // Several partners may reach the same body. Each renews the stamp, but the body is
                // added and listed once.
                if (body.inWorld) return;
                // Bullet derives a kinematic body's velocity from where it
                // stood at the last step.
                if (body.group >= 0) body.rigid->setInterpolationWorldTransform(MemberStepStart(body));
                else
                    body.rigid->setInterpolationWorldTransform(
                        body.movedAtStep == step ? body.stepStart : body.rigid->getWorldTransform());
                // Joins after its interpolation transform is set. A body that went from x=1 to
                // x=1.5 since the step began is thus seen to move by 0.5, and one that did not
                // move has no velocity.
                AddToWorld(body);
                promoted.push_back(slot);
            };
            parked.ForBox(lo, hi,
                          [&](uint32_t slot, const KinematicGrid::Entry& e) { promote(slot, e.centre, e.radius); });
            groupGrid.ForBox(lo, hi, [&](uint32_t g, const KinematicGrid::Entry& e) {
                if (!SphereMeetsBox(e.centre, e.radius, lo, hi)) return;
                // Members' transforms may lag behind the root or the poser, so the group is
                // resolved before any centre is worked out from them. The sphere test above spares
                // that work for groups out of reach.
                ResolveGroup(g);
                for (uint32_t slot : groups[g].members) {
                    const BodyRecord& m = bodies[slot];
                    const btVector3 centre = m.rigid->getWorldTransform() * m.sphereCentre;
                    // Must run before promote, which reads the member's step start through
                    // MemberStepStart. It is asked for only when a member is really about to join,
                    // as it may call the poser.
                    if (!m.inWorld && SphereMeetsBox(centre, m.sphereRadius, lo, hi)) PrepareStepStart(g);
                    promote(slot, centre, m.sphereRadius);
                }
            });
        }
    }
    // Removal swaps in the last slot without advancing i, so the slot moved here is examined next.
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
    // Bullet's world goes first, so the callback may already hold a near hit by the time the
    // parked bodies are tested.
    world.rayTest(from, to, callback);
    const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    auto test = [&](uint32_t slot, const btVector3& centre, btScalar radius) {
        const BodyRecord& body = bodies[slot];
        // Bodies in the world were covered by Bullet's own ray test and would be reported twice.
        // At a hit fraction of 0 nothing can be nearer.
        if (body.inWorld || callback.m_closestHitFraction == 0) return;
        // The tests run from cheap to costly: sphere, box, the callback's filter, then the narrow
        // test.
        if (!NearSegment(from, to, centre, radius) || !SegmentNearBodyBox(body, from, to, 0)) return;
        btBroadphaseProxy proxy = ProxyFor(body);
        if (!callback.needsCollision(&proxy)) return;
        btCollisionWorld::rayTestSingle(fromT, toT, body.rigid.get(), body.shape.get(), body.rigid->getWorldTransform(),
                                        callback);
    };
    parked.ForSegment(from, to, 0,
                      [&](uint32_t slot, const KinematicGrid::Entry& e) { test(slot, e.centre, e.radius); });
    groupGrid.ForSegment(from, to, 0, [&](uint32_t g, const KinematicGrid::Entry& e) {
        // Checked before resolving, since that may call the poser and place every member.
        if (callback.m_closestHitFraction == 0 || !NearSegment(from, to, e.centre, e.radius)) return;
        const_cast<Impl*>(this)->ResolveGroup(g);
        for (uint32_t slot : groups[g].members) {
            const BodyRecord& m = bodies[slot];
            test(slot, m.rigid->getWorldTransform() * m.sphereCentre, m.sphereRadius);
        }
    });
}

void PhysicsWorld::Impl::SweepTest(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                                   btCollisionWorld::ConvexResultCallback& callback) const {
    world.convexSweepTest(shape, from, to, callback, 0);
    btVector3 localCentre;
    btScalar castRadius = 0;
    shape->getBoundingSphere(localCentre, castRadius);
    // The sweep is tested along the path of the shape's origin, so the offset of its bounding
    // sphere is added to the radius. A sphere of radius 1 centred 0.5 from the origin gives 1.5,
    // which holds the shape however it is turned.
    castRadius += localCentre.length();
    const btVector3& a = from.getOrigin();
    const btVector3& b = to.getOrigin();
    auto test = [&](uint32_t slot, const btVector3& centre, btScalar radius) {
        const BodyRecord& body = bodies[slot];
        if (body.inWorld || callback.m_closestHitFraction == 0) return;
        // Growing the body's bounds by the cast radius lets the swept shape be treated as a point
        // moving from a to b.
        if (!NearSegment(a, b, centre, radius + castRadius) || !SegmentNearBodyBox(body, a, b, castRadius)) return;
        btBroadphaseProxy proxy = ProxyFor(body);
        if (!callback.needsCollision(&proxy)) return;
        btCollisionWorld::objectQuerySingle(shape, from, to, body.rigid.get(), body.shape.get(),
                                            body.rigid->getWorldTransform(), callback, 0);
    };
    // The grid walk is widened by the same radius, or bodies beside the path but within the
    // shape's reach would not be visited.
    const float pad = static_cast<float>(castRadius);
    parked.ForSegment(a, b, pad, [&](uint32_t slot, const KinematicGrid::Entry& e) { test(slot, e.centre, e.radius); });
    groupGrid.ForSegment(a, b, pad, [&](uint32_t g, const KinematicGrid::Entry& e) {
        if (callback.m_closestHitFraction == 0 || !NearSegment(a, b, e.centre, e.radius + castRadius)) return;
        const_cast<Impl*>(this)->ResolveGroup(g);
        for (uint32_t slot : groups[g].members) {
            const BodyRecord& m = bodies[slot];
            test(slot, m.rigid->getWorldTransform() * m.sphereCentre, m.sphereRadius);
        }
    });
}

void PhysicsWorld::Impl::ContactTest(btCollisionObject* object, btCollisionWorld::ContactResultCallback& callback) {
    world.contactTest(object, callback);
    btVector3 lo, hi;
    // The box of the object where it stands now; parked bodies whose sphere misses it are not
    // tested.
    object->getCollisionShape()->getAabb(object->getWorldTransform(), lo, hi);
    auto test = [&](uint32_t slot, const btVector3& centre, btScalar radius) {
        BodyRecord& body = bodies[slot];
        // The object may be a parked body itself and must not be tested against itself.
        if (body.inWorld || body.rigid.get() == object) return;
        if (!SphereMeetsBox(centre, radius, lo, hi)) return;
        btBroadphaseProxy proxy = ProxyFor(body);
        // contactPairTest applies no filter of its own, so the callback is asked first.
        if (!callback.needsCollision(&proxy)) return;
        world.contactPairTest(object, body.rigid.get(), callback);
    };
    parked.ForBox(lo, hi, [&](uint32_t slot, const KinematicGrid::Entry& e) { test(slot, e.centre, e.radius); });
    groupGrid.ForBox(lo, hi, [&](uint32_t g, const KinematicGrid::Entry& e) {
        if (!SphereMeetsBox(e.centre, e.radius, lo, hi)) return;
        ResolveGroup(g);
        for (uint32_t slot : groups[g].members) {
            const BodyRecord& m = bodies[slot];
            test(slot, m.rigid->getWorldTransform() * m.sphereCentre, m.sphereRadius);
        }
    });
}

// ---- Groups --------------------------------------------------------------------

GroupRecord* PhysicsWorld::Impl::FindGroup(GroupId id) {
    // A slot is reused after removal with a higher generation, so an old id finds nothing: once
    // group 3 of generation 1 is removed, {3, 1} yields null even if slot 3 is alive again. The
    // pointer returned holds until `groups` next grows.
    if (id.IsNone() || id.index >= groups.size()) return nullptr;
    GroupRecord& g = groups[id.index];
    return (g.isAlive && g.generation == id.generation) ? &g : nullptr;
}

void PhysicsWorld::Impl::QueueGroup(uint32_t g) {
    GroupRecord& group = groups[g];
    // The flag keeps a group on the queue once, however often it changes before FlushGroups clears
    // it.
    if (group.queued) return;
    group.queued = true;
    queuedGroups.push_back(g);
}

// Expects a parked body that is in no group. It comes off the parked grid because queries now
// reach it through the group's sphere; leaving it there would test it twice.
void PhysicsWorld::Impl::JoinGroup(uint32_t slot, uint32_t g) {
    BodyRecord& body = bodies[slot];
    GroupRecord& group = groups[g];
    parked.Remove(slot);
    body.group = static_cast<int32_t>(g);
    body.memberIndex = static_cast<uint32_t>(group.members.size());
    group.members.push_back(slot);
    if (body.inWorld) ++group.inWorldMembers;
    // A stale group's other members keep lagging; this one is placed now.
    body.rel = group.root.inverse() * body.rigid->getWorldTransform();
    // The offset begins with this call, so there is no earlier one in this step to remember.
    body.relMovedAtStep = 0;
    group.boundDirty = true;
    QueueGroup(g);
}

void PhysicsWorld::Impl::LeaveGroup(uint32_t slot, bool relist) {
    BodyRecord& body = bodies[slot];
    const uint32_t g = static_cast<uint32_t>(body.group);
    GroupRecord& group = groups[g];
    PlaceMembers(g);  // it leaves as last posed: its owner places it on its own from now on
    const bool movedThisStep = group.movedAtStep == stepIndex || body.relMovedAtStep == stepIndex;
    // Taken while body.group is still set, because MemberStepStart looks up the root through it.
    const btTransform start = MemberStepStart(body);
    // Swap removal: the last member takes the freed place, and its memberIndex is corrected to
    // match.
    const uint32_t last = group.members.back();
    group.members[body.memberIndex] = last;
    bodies[last].memberIndex = body.memberIndex;
    group.members.pop_back();
    if (body.inWorld) --group.inWorldMembers;
    body.group = -1;
    group.boundDirty = true;
    QueueGroup(g);
    if (relist && body.parked) {
        parked.Insert(slot, body.rigid->getWorldTransform() * body.sphereCentre, body.sphereRadius);
        // Turns the history kept as root and offset into a world-space step start, so that a body
        // promoted after leaving still pushes with this step's velocity.
        if (movedThisStep) {
            body.stepStart = start;
            body.movedAtStep = stepIndex;
        }
    }
}

void PhysicsWorld::Impl::ResolveGroup(uint32_t g) {
    GroupRecord& group = groups[g];
    // The poser is called at most once per epoch. The posing flag keeps a resolve made from inside
    // the poser from calling it again.
    if (group.poser && group.posedEpoch != poseEpoch && !group.posing) {
        group.posedEpoch = poseEpoch;
        group.posing = true;
        ++groupsPosed;
        group.poser->PoseGroup(group.Id(g), false);
        group.posing = false;
    }
    // Runs after the poser, so that the offsets it set are the ones placed.
    PlaceMembers(g);
}

void PhysicsWorld::Impl::PrepareStepStart(uint32_t g) {
    GroupRecord& group = groups[g];
    // Without a poser nothing needs asking: MoveParked and SetGroupOffset keep each member's old
    // offset at its first change in the step.
    if (!group.poser || group.posing || group.stepStartAtStep == stepIndex) return;
    group.stepStartAtStep = stepIndex;
    // What the members held when the last step ran depends on when they were
    // last asked for; the poser knows what they would have held.
    for (uint32_t slot : group.members) {
        // The current offset serves as the step's start for any member the poser does not set.
        BodyRecord& m = bodies[slot];
        m.relStepStart = m.rel;
        m.relMovedAtStep = stepIndex;
    }
    group.posing = true;
    // While this is set, SetGroupOffset writes relStepStart and leaves rel alone, so asking about
    // the past does not disturb the current pose.
    group.posingStart = true;
    group.poser->PoseGroup(group.Id(g), true);
    group.posingStart = false;
    group.posing = false;
}

void PhysicsWorld::Impl::PlaceMembers(uint32_t g) {
    GroupRecord& group = groups[g];
    if (!group.stale) return;
    group.stale = false;
    for (uint32_t slot : group.members) {
        BodyRecord& body = bodies[slot];
        body.rigid->setWorldTransform(group.root * body.rel);
        // Bullet's bounds for an in-world member no longer fit its new transform, so it is listed
        // for the next refresh, once. Members out of the world have no bounds there.
        if (body.inWorld && !body.hasStaleBounds) {
            body.hasStaleBounds = true;
            staleBounds.push_back(slot);
        }
    }
}

// Root and offset are looked up separately, as either may have moved without the other. If the
// root went from x=0 to x=3 in this step and the offset stayed at x=1, the member started at 1 and
// stands at 4.
btTransform PhysicsWorld::Impl::MemberStepStart(const BodyRecord& body) const {
    const GroupRecord& group = groups[static_cast<size_t>(body.group)];
    const btTransform& root = group.movedAtStep == stepIndex ? group.rootStepStart : group.root;
    const btTransform& rel = body.relMovedAtStep == stepIndex ? body.relStepStart : body.rel;
    return root * rel;
}

void PhysicsWorld::Impl::FlushGroups() {
    for (uint32_t g : queuedGroups) {
        GroupRecord& group = groups[g];
        group.queued = false;
        // A group without members has nothing to be found by, so it is off the grid until one
        // joins and queues it again.
        if (!group.isAlive || group.members.empty()) {
            groupGrid.Remove(g);
            continue;
        }
        // A group that merely moved keeps its radius and needs just a new centre; a changed bound
        // or a first listing needs a full insert.
        const bool resize = group.boundDirty || !groupGrid.Contains(g);
        if (group.boundDirty) {
            group.boundDirty = false;
            // The box round the members' spheres, then the sphere round its
            // centre that holds them all.
            btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
            for (uint32_t slot : group.members) {
                const BodyRecord& m = bodies[slot];
                // Measured in the root's frame, so the result stays valid while the root moves and
                // turns.
                const btVector3 c = m.rel * m.sphereCentre;
                const btVector3 r(m.sphereRadius, m.sphereRadius, m.sphereRadius);
                lo.setMin(c - r);
                hi.setMax(c + r);
            }
            group.sphereCentre = (lo + hi) * 0.5f;
            btScalar radius = 0;
            if (group.poser) {
                // Members placed on demand may be anywhere within their
                // reach by the time something looks: the sphere holds them
                // wherever they go, and where they are now.
                group.sphereCentre = group.reachCentre;
                for (uint32_t slot : group.members) {
                    const BodyRecord& m = bodies[slot];
                    // A member's origin may be `reach` away and its sphere lies further out: a
                    // reach of 2, a centre offset of 0.5 and a radius of 0.25 give 2.75.
                    radius = std::max(radius, group.reach + m.sphereCentre.length() + m.sphereRadius);
                }
            }
            for (uint32_t slot : group.members) {
                const BodyRecord& m = bodies[slot];
                // The farthest edge of any member's sphere. Two members of radius 1 at x=0 and x=4
                // give a box from -1 to 5, a centre at 2 and a radius of 3.
                radius = std::max(radius, (m.rel * m.sphereCentre - group.sphereCentre).length() + m.sphereRadius);
            }
            group.sphereRadius = static_cast<float>(radius);
        }
        const btVector3 centre = group.root * group.sphereCentre;
        if (resize) groupGrid.Insert(g, centre, group.sphereRadius);
        else groupGrid.Move(g, centre);
    }
    queuedGroups.clear();
}

// ---- Groups, the public side ---------------------------------------------------------

GroupId PhysicsWorld::CreateGroup(Vec3 position, Quat rotation) {
    Impl& w = *impl_;
    uint32_t g;
    // A reused slot keeps the generation RemoveGroup raised. Its `queued` flag is also left as it
    // is, since the slot may still be on queuedGroups and must not be listed twice.
    if (!w.freeGroups.empty()) {
        g = w.freeGroups.back();
        w.freeGroups.pop_back();
    } else {
        g = static_cast<uint32_t>(w.groups.size());
        w.groups.emplace_back();
    }
    GroupRecord& group = w.groups[g];
    group.isAlive = true;
    group.root = btTransform(ToBullet(rotation), ToBullet(position));
    group.movedAtStep = 0;
    group.stale = false;
    group.boundDirty = false;
    group.inWorldMembers = 0;
    group.poser = nullptr;
    group.posedEpoch = 0;
    group.stepStartAtStep = 0;
    group.posing = false;
    group.posingStart = false;
    group.reach = 0;
    return group.Id(g);
}

// The members are not destroyed: they go back on the grid as single parked bodies where the group
// last placed them.
void PhysicsWorld::RemoveGroup(GroupId id) {
    Impl& w = *impl_;
    GroupRecord* group = w.FindGroup(id);
    if (!group) return;
    group->poser = nullptr;
    while (!group->members.empty()) w.LeaveGroup(group->members.back(), true);
    w.groupGrid.Remove(id.index);
    group->isAlive = false;
    // Raising the generation makes ids already handed out stop matching. On wrapping round it
    // skips 0 and goes to 1.
    if (++group->generation == 0) group->generation = 1;
    w.freeGroups.push_back(id.index);
}

bool PhysicsWorld::HasGroup(GroupId id) const { return impl_->FindGroup(id) != nullptr; }

void PhysicsWorld::SetGroupPose(GroupId id, Vec3 position, Quat rotation) {
    Impl& w = *impl_;
    GroupRecord* group = w.FindGroup(id);
    // A position that is not finite is ignored and the group stays where it was.
    if (!group || !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return;
    if (group->movedAtStep != w.stepIndex) {
        group->rootStepStart = group->root;
        group->movedAtStep = w.stepIndex;
    }
    group->root = btTransform(ToBullet(rotation), ToBullet(position));
    // Moving a group costs the same for any number of members while none is in the world: their
    // transforms wait until something resolves the group.
    group->stale = true;
    w.QueueGroup(id.index);
    // Members in Bullet's world must be where Bullet looks.
    if (group->inWorldMembers > 0) w.ResolveGroup(id.index);
}

void PhysicsWorld::SetGroupOffset(BodyId member, Vec3 position, Quat rotation) {
    Impl& w = *impl_;
    BodyRecord* body = w.Find(member);
    if (!body || body->group < 0 || !std::isfinite(position.x) || !std::isfinite(position.y) ||
        !std::isfinite(position.z))
        return;
    const uint32_t g = static_cast<uint32_t>(body->group);
    GroupRecord& group = w.groups[g];
    if (group.posingStart) {  // where it stood as the step began, not where it is
        body->relStepStart = btTransform(ToBullet(rotation), ToBullet(position));
        body->relMovedAtStep = w.stepIndex;
        return;
    }
    // As in MoveParked, the first change in a step saves the offset the step began with.
    if (body->relMovedAtStep != w.stepIndex) {
        body->relStepStart = body->rel;
        body->relMovedAtStep = w.stepIndex;
    }
    body->rel = btTransform(ToBullet(rotation), ToBullet(position));
    group.stale = true;
    group.boundDirty = true;
    w.QueueGroup(g);
    // A poser's offsets are placed together once it returns.
    if (group.inWorldMembers > 0 && !group.posing) w.ResolveGroup(g);
}

bool PhysicsWorld::JoinGroup(BodyId body, GroupId group) {
    Impl& w = *impl_;
    BodyRecord* b = w.Find(body);
    GroupRecord* g = w.FindGroup(group);
    // Bodies that are not parked, such as triggers, dynamic and static ones, are refused, as are
    // ids that no longer match.
    if (!b || !g || !b->parked) return false;
    if (b->group == static_cast<int32_t>(group.index)) return true;
    // Not relisted in between, since the new group lists it straight away.
    if (b->group >= 0) w.LeaveGroup(body.index, false);
    w.JoinGroup(body.index, group.index);
    return true;
}

void PhysicsWorld::SetGroupPoser(GroupId id, GroupPoser* poser, Vec3 reachCentre, float reach) {
    Impl& w = *impl_;
    GroupRecord* group = w.FindGroup(id);
    if (!group) return;
    // The group holds a plain pointer, so the poser must outlive its use here, until it is
    // replaced, set to null or the group is removed.
    group->poser = poser;
    // poseEpoch starts at 1, so 0 makes the next resolve ask the new poser even if the group was
    // already posed in this epoch.
    group->posedEpoch = 0;
    group->reachCentre = poser ? ToBullet(reachCentre) : btVector3(0, 0, 0);
    // A negative or non-finite reach counts as 0.
    group->reach = poser && std::isfinite(reach) ? std::max(0.0f, reach) : 0.0f;
    group->boundDirty = true;
    w.QueueGroup(id.index);
}

// Costs the same however many groups there are: each posedEpoch now differs from the new epoch,
// and a group is posed again only when something resolves it.
void PhysicsWorld::InvalidateGroupPoses() { ++impl_->poseEpoch; }

void PhysicsWorld::PrepareGroup(GroupId id) {
    if (impl_->FindGroup(id)) impl_->ResolveGroup(id.index);
}

uint64_t PhysicsWorld::GroupsPosed() const { return impl_->groupsPosed; }

// The body stays parked and goes back on the grid where it was last placed; a body in no group is
// left alone.
void PhysicsWorld::LeaveGroup(BodyId body) {
    Impl& w = *impl_;
    BodyRecord* b = w.Find(body);
    if (b && b->group >= 0) w.LeaveGroup(body.index, true);
}

}  // namespace eng::physics
