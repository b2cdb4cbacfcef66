#include "level/level_kinds.h"

#include "level/game_master.h"
#include "level/health_find.h"
#include "level/score_manager.h"
#include "level/wave_spawner.h"

namespace level {

void RegisterLevelKinds() {
    eng::RegisterKind<ScoreManager>("ScoreManager");
    eng::RegisterKind<GameMaster>("GameMaster");
    eng::RegisterKind<healthFind>("healthFind");
    eng::RegisterKind<bloodFind>("bloodFind");
    eng::RegisterKind<WaveSpawner>("WaveSpawner");
}

}  // namespace level
