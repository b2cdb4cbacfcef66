// Contact and trigger notifications: the world's events of a step, turned
// into calls on the components of both sides.
//
// The service keeps its own list of the pairs it has reported as touching.
// It needs one because bodies are sometimes rebuilt under a collider that
// stays in the world (a prop's first move, a Rigidbody enabled above it, a
// terrain rebuild): the world forgets the old body's pairs silently and
// reports them anew for the new body, which must not reach the game as a
// second enter, while a pair the new body no longer touches must still end.
#include <algorithm>

#include "platform/services/physics/physics_service.h"

namespace eng {

uint64_t PhysicsService::PairKey(uint32_t slotA, uint32_t slotB) {
    if (slotA > slotB) std::swap(slotA, slotB);
    return (static_cast<uint64_t>(slotA) << 32) | slotB;
}

namespace {

bool Involves(uint64_t key, uint32_t slot) {
    return static_cast<uint32_t>(key >> 32) == slot || static_cast<uint32_t>(key) == slot;
}

}  // namespace

void PhysicsService::MarkRebuilt(const Collider& c) {
    for (auto& [key, pair] : touching_)
        if (Involves(key, c.slot_)) {
            pair.awaitingRebuilt = true;
            pair.rebuiltAtStep = stepCount_;
        }
}

void PhysicsService::ForgetPairsOf(const Collider& c) {
    std::erase_if(touching_, [slot = c.slot_](const auto& entry) { return Involves(entry.first, slot); });
    std::erase_if(ignoredPairs_, [slot = c.slot_](uint64_t key) { return Involves(key, slot); });
}

void PhysicsService::Dispatch() {
    world_.DrainEvents(events_);
    for (const physics::PhysicsEvent& e : events_) {
        const bool isTrigger =
            e.type == physics::PhysicsEventType::TriggerEnter || e.type == physics::PhysicsEventType::TriggerExit;
        const bool begins =
            e.type == physics::PhysicsEventType::ContactBegin || e.type == physics::PhysicsEventType::TriggerEnter;
        DispatchPair(e.userDataA, e.userDataB, isTrigger, begins);
    }
    // Pairs a rebuilt body did not report again within a whole step have parted.
    std::vector<std::pair<uint64_t, bool>> parted;
    for (const auto& [key, pair] : touching_)
        if (pair.awaitingRebuilt && pair.rebuiltAtStep < stepCount_) parted.emplace_back(key, pair.isTrigger);
    for (auto [key, isTrigger] : parted) {
        const uint32_t a = static_cast<uint32_t>(key >> 32), b = static_cast<uint32_t>(key);
        const uint64_t userA = (static_cast<uint64_t>(slots_[a].generation) << 32) | a;
        const uint64_t userB = (static_cast<uint64_t>(slots_[b].generation) << 32) | b;
        DispatchPair(userA, userB, isTrigger, false);
    }
}

void PhysicsService::DispatchPair(uint64_t userA, uint64_t userB, bool isTrigger, bool begins) {
    Collider* a = ColliderOf(userA);
    Collider* b = ColliderOf(userB);
    if (!a || !b) return;  // one side left the world before its turn
    const uint64_t key = PairKey(a->slot_, b->slot_);
    if (begins) {
        auto [it, inserted] = touching_.try_emplace(key, Touching{isTrigger});
        if (!inserted) {
            const bool sameKind = it->second.isTrigger == isTrigger;
            it->second = Touching{isTrigger};
            if (sameKind) return;  // a rebuilt body found a pair the game already knows
        }
    } else {
        auto it = touching_.find(key);
        if (it == touching_.end() || it->second.isTrigger != isTrigger) return;
        touching_.erase(it);
    }
    DispatchSide(*a, *b, isTrigger, begins);
    // The first side's handlers may have disabled the second.
    if (ColliderOf(userB)) DispatchSide(*b, *a, isTrigger, begins);
}

void PhysicsService::DispatchSide(Collider& self, Collider& other, bool isTrigger, bool begins) {
    auto velocityOf = [this](const Collider& c) -> Vec3 {
        if (c.isCharacter()) return static_cast<const CharacterController&>(c).velocity_;
        if (c.rigidbody_ && c.isMain_ && c.builtMotion_ == physics::Motion::Dynamic)
            return c.rigidbody_->velocityBeforeStep_;
        return c.body_ ? world_.GetLinearVelocity(c.body_) : Vec3{};
    };
    Collision collision;
    if (!isTrigger) {
        collision.collider = &other;
        collision.gameObject = &other.gameObject();
        collision.rigidbody = other.rigidbody_;
        collision.rigidbodyObject = other.rigidbody_ ? &other.rigidbody_->gameObject() : &other.gameObject();
        collision.relativeVelocity = velocityOf(self) - velocityOf(other);
    }
    auto notify = [&](GameObject& target) {
        const auto& components = target.components();
        const size_t count = components.size();  // ones added by a handler wait for the next notification
        for (size_t i = 0; i < count && i < components.size(); ++i) {
            Component& comp = *components[i];
            if (!comp.isActiveAndEnabled()) continue;
            if (isTrigger) {
                if (begins) comp.OnTriggerEnter(other);
                else comp.OnTriggerExit(other);
            } else {
                if (begins) comp.OnCollisionEnter(collision);
                else comp.OnCollisionExit(collision);
            }
        }
    };
    GameObject& own = self.gameObject();
    GameObject* bodyObject = self.rigidbody_ ? &self.rigidbody_->gameObject() : nullptr;
    notify(own);
    if (bodyObject && bodyObject != &own) notify(*bodyObject);
}

}  // namespace eng
