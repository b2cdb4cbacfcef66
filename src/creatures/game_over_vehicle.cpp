#include "creatures/game_over_vehicle.h"

#include "creatures/deer_ai.h"
#include "platform/engine/engine.h"
#include "platform/services/physics/collision.h"

namespace creatures {

void GameOverVehicle::OnCollisionEnter(const eng::Collision& collision) {
    // The deer's behaviour sits on its body's object, which may be the
    // collider's parent.
    DeerAi* deer = collision.gameObject ? collision.gameObject->GetComponent<DeerAi>() : nullptr;
    if (!deer && collision.rigidbodyObject) deer = collision.rigidbodyObject->GetComponent<DeerAi>();
    if (deer) deer->BulletHit = kRunOverHitState;
}

}  // namespace creatures
