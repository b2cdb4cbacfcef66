// Which bodies pair up (layers, masks, the layer matrix, ignored pairs, what
// moves) and the contact and trigger notifications drawn from those pairs
// after each step.
#include "platform/services/physics/physics_internal.h"

#include <algorithm>

namespace eng::physics {

namespace {

uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

// One bit per pair class: motion, and whether the body is a trigger.
enum PairClass : int {
    kStaticSolid = 1 << 0,
    kStaticTrigger = 1 << 1,
    kKinematicSolid = 1 << 2,
    kKinematicTrigger = 1 << 3,
    kDynamicSolid = 1 << 4,
    kDynamicTrigger = 1 << 5,
};
constexpr int kAnyDynamic = kDynamicSolid | kDynamicTrigger;
constexpr int kAnyClass = (1 << 6) - 1;

}  // namespace

// ---- Pair filtering -------------------------------------------------------------

bool PhysicsWorld::Impl::IsIgnored(uint32_t a, uint32_t b) const {
    const auto& list = bodies[a].ignored;
    return std::find(list.begin(), list.end(), b) != list.end();
}

bool PhysicsWorld::Impl::ShouldPair(uint32_t a, uint32_t b) const {
    if (a == b) return false;
    const BodyRecord& A = bodies[a];
    const BodyRecord& B = bodies[b];
    if (!A.isAlive || !B.isAlive) return false;
    if (A.motion == Motion::Static && B.motion == Motion::Static) return false;
    // Kinematic against static or kinematic has no response to compute and no
    // event to report, unless one of them is a trigger.
    if (A.motion != Motion::Dynamic && B.motion != Motion::Dynamic && !A.isTrigger && !B.isTrigger) return false;
    if (!(A.collidesWith & LayerBit(B.layer)) || !(B.collidesWith & LayerBit(A.layer))) return false;
    if (!(layerMatrix[A.layer] & LayerBit(B.layer))) return false;
    return !IsIgnored(a, b);
}

// The motion rules of ShouldPair as a table: the mask relation is
// symmetric, so one group-against-mask test on the proxies decides it.
int PhysicsWorld::Impl::PairClassGroup(const BodyRecord& body) {
    switch (body.motion) {
        case Motion::Static: return body.isTrigger ? kStaticTrigger : kStaticSolid;
        case Motion::Kinematic: return body.isTrigger ? kKinematicTrigger : kKinematicSolid;
        case Motion::Dynamic: return body.isTrigger ? kDynamicTrigger : kDynamicSolid;
    }
    return kAnyClass;
}

int PhysicsWorld::Impl::PairClassMask(const BodyRecord& body) {
    switch (PairClassGroup(body)) {
        case kStaticSolid: return kKinematicTrigger | kAnyDynamic;
        case kStaticTrigger: return kKinematicSolid | kKinematicTrigger | kAnyDynamic;
        case kKinematicSolid: return kStaticTrigger | kKinematicTrigger | kAnyDynamic;
        default: return kAnyClass;  // kinematic triggers and dynamic bodies meet everything
    }
}

bool PhysicsWorld::Impl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return impl->ShouldPair(impl->SlotOf(o0), impl->SlotOf(o1));
}

void PhysicsWorld::Impl::RefreshPairs(BodyRecord& body) {
    // Dropping and re-creating the proxy (which keeps its group and mask)
    // throws away pairs that no longer pass the filter and finds the ones that
    // now do.
    // A parked body out of the world has no pairs; the filter is asked
    // afresh when it is promoted.
    if (!body.inWorld) return;
    if (btBroadphaseProxy* proxy = body.rigid->getBroadphaseHandle()) {
        proxy->m_collisionFilterGroup = PairClassGroup(body);
        proxy->m_collisionFilterMask = PairClassMask(body);
    }
    world.refreshBroadphaseProxy(body.rigid.get());
    body.rigid->activate(true);
}

void PhysicsWorld::IgnoreCollision(BodyId a, BodyId b, bool ignore) {
    Impl& w = *impl_;
    BodyRecord* A = w.Find(a);
    BodyRecord* B = w.Find(b);
    if (!A || !B || a == b || w.IsIgnored(a.index, b.index) == ignore) return;
    if (ignore) {
        A->ignored.push_back(b.index);
        B->ignored.push_back(a.index);
    } else {
        std::erase(A->ignored, b.index);
        std::erase(B->ignored, a.index);
    }
    w.RefreshPairs(*A);
}

bool PhysicsWorld::IsCollisionIgnored(BodyId a, BodyId b) const {
    const Impl& w = *impl_;
    return w.Find(a) && w.Find(b) && w.IsIgnored(a.index, b.index);
}

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) return;
    Impl& w = *impl_;
    if (w.DoLayersCollideRaw(layerA, layerB) == collide) return;
    if (collide) {
        w.layerMatrix[layerA] |= LayerBit(layerB);
        w.layerMatrix[layerB] |= LayerBit(layerA);
    } else {
        w.layerMatrix[layerA] &= ~LayerBit(layerB);
        w.layerMatrix[layerB] &= ~LayerBit(layerA);
    }
    for (BodyRecord& body : w.bodies) {
        if (body.isAlive && (body.layer == layerA || body.layer == layerB)) w.RefreshPairs(body);
    }
}

bool PhysicsWorld::DoLayersCollide(int layerA, int layerB) const {
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) return false;
    return impl_->DoLayersCollideRaw(layerA, layerB);
}

// ---- Notifications: the touching pairs before and after a step -----------------------

void PhysicsWorld::Impl::CollectEvents() {
    touchingNow.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        uint32_t a = SlotOf(m->getBody0());
        uint32_t b = SlotOf(m->getBody1());
        touchingNow.push_back({PairKey(a, b), bodies[a].isTrigger || bodies[b].isTrigger});
    }
    std::sort(touchingNow.begin(), touchingNow.end());
    // Concave shapes may keep several manifolds for one pair.
    touchingNow.erase(std::unique(touchingNow.begin(), touchingNow.end(),
                                  [](const TouchingPair& x, const TouchingPair& y) { return x.key == y.key; }),
                      touchingNow.end());

    auto emit = [this](const TouchingPair& pair, bool begins) {
        uint32_t a = static_cast<uint32_t>(pair.key >> 32);
        uint32_t b = static_cast<uint32_t>(pair.key & 0xffffffffu);
        if (bodies[a].serial > bodies[b].serial) std::swap(a, b);
        PhysicsEventType type;
        if (pair.isTrigger) {
            if (!bodies[a].isTrigger) std::swap(a, b);
            type = begins ? PhysicsEventType::TriggerEnter : PhysicsEventType::TriggerExit;
        } else {
            type = begins ? PhysicsEventType::ContactBegin : PhysicsEventType::ContactEnd;
        }
        events.push_back({type, bodies[a].Id(a), bodies[b].Id(b), bodies[a].userData, bodies[b].userData});
    };

    // Merge the sorted before and after sets: pairs only in one are changes.
    size_t i = 0, j = 0;
    while (i < touching.size() || j < touchingNow.size()) {
        if (j == touchingNow.size() || (i < touching.size() && touching[i].key < touchingNow[j].key)) {
            emit(touching[i++], false);
        } else if (i == touching.size() || touchingNow[j].key < touching[i].key) {
            emit(touchingNow[j++], true);
        } else {
            if (touching[i].isTrigger != touchingNow[j].isTrigger) {
                emit(touching[i], false);
                emit(touchingNow[j], true);
            }
            ++i;
            ++j;
        }
    }
    touching.swap(touchingNow);
}

const std::vector<PhysicsEvent>& PhysicsWorld::PendingEvents() const { return impl_->events; }

void PhysicsWorld::DrainEvents(std::vector<PhysicsEvent>& out) {
    out.clear();
    out.swap(impl_->events);
}

}  // namespace eng::physics
