/*
 * Turns its object towards each entering "Enemy" object's full position, height included, once per
 * entry and without following it afterwards.
 */
#include "creatures/detech_enemy.h"

#include "platform/engine/engine.h"
#include "platform/services/physics/collider.h"

namespace creatures {

void DetechEnemy::OnTriggerEnter(eng::Collider& other) {
    eng::GameObject& entering = other.gameObject();
    if (!entering.CompareTag("Enemy")) return;
    transform().LookAt(entering.transform().position());
    engine().log().Info("Enemy");
}

}  // namespace creatures
