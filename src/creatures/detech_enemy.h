// DetechEnemy: on an object with a trigger volume (a watchtower sentry).
// Turns to face whatever tagged "Enemy" enters the volume and logs "Enemy";
// other tags are ignored. The physics service reports a trigger only where
// something moves, so the entering creature needs a body (kinematic will do).
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace creatures {

class DetechEnemy : public eng::Component {
public:
    static void Describe(eng::TypeBuilder<DetechEnemy>&) {}
    void OnTriggerEnter(eng::Collider& other) override;
};

}  // namespace creatures
