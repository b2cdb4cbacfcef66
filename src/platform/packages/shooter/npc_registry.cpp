/*
 * Keeps the registered NPCs in two parallel lists, engine references and controller pointers, and
 * picks targets and passes on move orders from them. Register and Unregister change both lists at
 * the same index, because the loops test npcs[i] before they use controllers_[i]. The player's
 * movement component is cached between target searches and looked up again when it is gone or
 * inactive.
 */
#include "platform/packages/shooter/npc_registry.h"

#include "platform/packages/shooter/fps_movement.h"
#include "platform/packages/shooter/npc_controller.h"

namespace shooter {

void NpcRegistry::Describe(eng::TypeBuilder<NpcRegistry>& t) {
    t.state("npcs", &NpcRegistry::npcs);
    // Counts list entries, so an NPC that is gone but was not unregistered is still included.
    t.property("registeredCount", &NpcRegistry::registeredCount);
    t.op("SendFollowersTo", &NpcRegistry::SendFollowersTo);
}

void NpcRegistry::Register(NpcController& npc) {
    // A second call for the same controller changes nothing, so no NPC is listed twice.
    if (IsRegistered(npc)) return;
    npcs.emplace_back(&npc.NpcComponent());
    controllers_.push_back(&npc);
}

void NpcRegistry::Unregister(NpcController& npc) {
    // Both erases use the same index and keep the order of the rest. A controller that is not
    // listed is ignored.
    for (size_t i = 0; i < controllers_.size(); ++i)
        if (controllers_[i] == &npc) {
            npcs.erase(npcs.begin() + static_cast<std::ptrdiff_t>(i));
            controllers_.erase(controllers_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

bool NpcRegistry::IsRegistered(const NpcController& npc) const {
    for (const NpcController* c : controllers_)
        if (c == &npc) return true;
    return false;
}

bool NpcRegistry::IsHostile(int32_t seeker, int32_t other) {
    switch (seeker) {
        case 1: return other == 2 || other == 3;
        case 2: return other == 1 || other == 3;
        case 3: return other == 1 || other == 2;
        default: return false;
    }
}

FpsMovement* NpcRegistry::PlayerMovement() {
    // The cached component counts only while its object is active in the hierarchy. Otherwise the
    // tag lookup replaces it, and finding no player clears the cache.
    if (FpsMovement* mv = playerMovement_.get(); mv && mv->gameObject().activeInHierarchy()) return mv;
    eng::GameObject* player = engine().objects().FindWithTag("Player");
    playerMovement_ = player ? player->GetComponent<FpsMovement>() : nullptr;
    return playerMovement_.get();
}

void NpcRegistry::FindClosestTarget(eng::GameObject& npcObject, NpcController& npc, eng::Vec3 position, float range,
                                    int32_t faction) {
    FpsMovement* mv = PlayerMovement();
    float playerDistance = 0;
    float playerRange = range;
    if (mv) {
        playerDistance = eng::Distance(mv->transform().position(), position);
        // An NPC that has heard the player keeps the full range. Otherwise stance shrinks it: with
        // a range of 20 and a share of 0.5, a crouched player is noticed within 10 and a prone one
        // within 7.5. Prone is tested first, so it wins if both flags are set.
        if (!npc.HasHeardPlayer()) {
            if (mv->prone) playerRange = 0.75f * npc.SneakRangeShare() * range;
            else if (mv->crouched) playerRange = npc.SneakRangeShare() * range;
        }
    }

    NpcController* best = nullptr;
    float bestDistance = 0;
    for (size_t i = 0; i < controllers_.size(); ++i) {
        eng::Component* c = npcs[i].get();
        // The seeker is ruled out both by object and by controller, so it cannot pick itself.
        if (!c || &c->gameObject() == &npcObject || controllers_[i] == &npc) continue;
        NpcController* other = controllers_[i];
        if (!IsHostile(faction, other->Faction())) continue;
        const float d = eng::Distance(c->transform().position(), position);
        // Strict comparisons leave out an NPC exactly at the range and give ties to the one
        // registered earlier.
        if (d < range && (!best || d < bestDistance)) {
            best = other;
            bestDistance = d;
        }
    }

    // The player takes precedence over nearer NPCs.
    if (mv && (npc.HuntsPlayer() || (faction != 1 && playerDistance < playerRange && playerDistance < range))) {
        npc.TargetPlayer(mv->capsuleHeight);
        return;
    }
    if (best) npc.TargetNpc(*best);
}

void NpcRegistry::SendFollowersTo(eng::Vec3 position, bool run) {
    for (size_t i = 0; i < controllers_.size(); ++i)
        if (npcs[i] && controllers_[i]->IsFollowingPlayer()) controllers_[i]->GoToPosition(position, run);
}

}  // namespace shooter
