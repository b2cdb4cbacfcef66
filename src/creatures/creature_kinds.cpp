/*
 * Makes the creature classes known to the engine by name, the components through one registry call
 * and the state behaviour through another.
 */
#include "creatures/creature_kinds.h"

#include "creatures/actions.h"
#include "creatures/animation_finish.h"
#include "creatures/deer_ai.h"
#include "creatures/detech_enemy.h"
#include "creatures/dino_ai.h"
#include "creatures/draw_gizmos.h"
#include "creatures/enemy_ai.h"
#include "creatures/game_over_vehicle.h"
#include "creatures/linker.h"
#include "creatures/look_atdino.h"
#include "creatures/move.h"
#include "creatures/wayps.h"
#include "platform/services/anim/state_behaviour.h"

namespace creatures {

void RegisterCreatureKinds() {
    // The strings repeat the class names exactly, including the small first letters of lookAtdino
    // and wayps and the spelling of DetechEnemy. Data that names a kind depends on them, so
    // renaming a class here does not by itself call for a new string.
    eng::RegisterKind<DinoAi>("DinoAi");
    eng::RegisterKind<DeerAi>("DeerAi");
    eng::RegisterKind<GameOverVehicle>("GameOverVehicle");
    eng::RegisterKind<EnemyAi>("EnemyAi");
    eng::RegisterKind<Move>("Move");
    eng::RegisterKind<Actions>("Actions");
    eng::RegisterKind<Linker>("Linker");
    eng::RegisterKind<DetechEnemy>("DetechEnemy");
    eng::RegisterKind<lookAtdino>("lookAtdino");
    eng::RegisterKind<DrawGizmos>("DrawGizmos");
    eng::RegisterKind<wayps>("wayps");
    // State behaviours are named in state machine data; they must be known
    // before any scene loads one.
    eng::RegisterStateBehaviour<AnimationFinish>("AnimationFinish");
}

}  // namespace creatures
