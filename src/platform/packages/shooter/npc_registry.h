// NpcRegistry: the list of NPCs in a level, on the scene object named
// "NPC Manager". NPCs join when they start and leave when they die; the
// registry chooses their targets (the closest-target search) and sends the
// NPCs that follow the player to a point.
//
// Hostile factions: 1 (the player's side) seeks 2 and 3; 2 seeks 1 and 3; 3
// seeks 1 and 2; any other faction seeks no NPC. Factions other than 1 also
// seek the player.
#pragma once

#include <vector>

#include "platform/engine/engine.h"

namespace shooter {

class FpsMovement;
class NpcController;

class NpcRegistry : public eng::Component {
public:
    // The registered controllers, in joining order.
    std::vector<eng::Ref<eng::Component>> npcs;

    static void Describe(eng::TypeBuilder<NpcRegistry>& t);

    void Register(NpcController& npc);
    void Unregister(NpcController& npc);
    bool IsRegistered(const NpcController& npc) const;
    int registeredCount() const { return static_cast<int>(npcs.size()); }

    // The closest-target search: may give `npc` the player or the nearest
    // hostile registered NPC within `range` of `position`; leaves its target
    // alone when it finds neither.
    void FindClosestTarget(eng::GameObject& npcObject, NpcController& npc, eng::Vec3 position, float range,
                           int32_t faction);
    // Every registered NPC that follows the player gets a move order there.
    void SendFollowersTo(eng::Vec3 position, bool run);

    static bool IsHostile(int32_t seeker, int32_t other);

    // Calls f(NpcController&) on every registered NPC that is still there.
    // f must not register or unregister NPCs.
    template <class F>
    void ForEachNpc(F&& f) const {
        for (size_t i = 0; i < controllers_.size(); ++i)
            if (npcs[i]) f(*controllers_[i]);
    }

private:
    // npcs[i] and its interface; the interface is used only while npcs[i] is alive.
    std::vector<NpcController*> controllers_;
    FpsMovement* PlayerMovement();
    eng::Ref<FpsMovement> playerMovement_;
};

}  // namespace shooter
