// NpcMoveTrigger: a volume that sends the NPCs coming into it to its goal.
// Every frame it checks the registered NPCs against its radius; one that
// comes within `radius` gets a move order to `goal` once, and when it has
// come within its arrival distance of the goal it turns to face the player.
#pragma once

#include <vector>

#include "platform/engine/engine.h"

namespace shooter {

class NpcRegistry;

class NpcMoveTrigger : public eng::Component {
public:
    eng::ObjectRef goal;
    float radius = 3;  // units, horizontal distance from the trigger
    bool runToGoal = true;

    std::vector<eng::Ref<eng::Component>> sentNpcs;     // ordered, not yet arrived
    std::vector<eng::Ref<eng::Component>> arrivedNpcs;  // arrived and turned
    int32_t sentCount = 0;

    static void Describe(eng::TypeBuilder<NpcMoveTrigger>& t);
    void Start() override;
    void Update() override;

private:
    bool Known(const eng::Component& c) const;
    eng::Ref<NpcRegistry> registry_;
};

}  // namespace shooter
