/*
 * Registers the level's component classes with the engine, each under a text name spelled exactly
 * like its class, lower-case initials included.
 */
#include "level/level_kinds.h"

#include "level/destrydino.h"
#include "level/env_locking.h"
#include "level/game_master.h"
#include "level/level_hud.h"
#include "level/grenade_text.h"
#include "level/health_find.h"
#include "level/play_manager.h"
#include "level/score_manager.h"
#include "level/wave_spawner.h"

namespace level {

// The names are plain string literals, so renaming a class does not change the name it is
// registered under. RegisterKind takes the class as a template argument, so a kind added here also
// needs its header included above.
void RegisterLevelKinds() {
    eng::RegisterKind<ScoreManager>("ScoreManager");
    eng::RegisterKind<GameMaster>("GameMaster");
    eng::RegisterKind<healthFind>("healthFind");
    eng::RegisterKind<bloodFind>("bloodFind");
    eng::RegisterKind<WaveSpawner>("WaveSpawner");
    eng::RegisterKind<LevelHud>("LevelHud");
    eng::RegisterKind<PlayManager>("PlayManager");
    eng::RegisterKind<EnvLocking>("EnvLocking");
    eng::RegisterKind<GrenadeText>("GrenadeText");
    eng::RegisterKind<destrydino>("destrydino");
}

}  // namespace level
