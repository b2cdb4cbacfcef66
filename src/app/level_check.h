// The level check (`primeval --check-level NAME|all`): loads a level as the
// game does, runs its first frames, and reports what the game's components
// would fail to find in it — named objects and tags, waypoint and spawn-point
// counts, wave templates, button bindings, the panels the level state shows,
// and whether the navigation mesh joins the player's start to every waypoint
// and spawn point. One line per problem, each starting with the level's name.
//
// What it knows must stay in sync with what the components look up: the
// object names of level/game_master.h, the creatures' "Waypoint<N>" and deer
// waypoint names, the "GameMaster" store hostile enemies pay through, and the
// HUD buttons the demo presses.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_setup.h"

namespace eng {
class Engine;
}

namespace app {

// The level scenes the armoury can start, in its order.
const std::vector<std::string>& LevelSceneNames();

// The levels `--check-level all` covers: those of LevelSceneNames() that the
// engine's build list holds.
std::vector<std::string> LevelsToCheck(const eng::Engine& engine);

// Loads `scene` into `engine` (replacing what runs), plays a few frames and
// returns its problems, each "<scene>: <what is wrong>". Empty: the level passes.
std::vector<std::string> CheckLevel(eng::Engine& engine, std::string_view scene);

// The command: `name` is a scene or "all". Problems go to `out`, one a line,
// a summary to `err`. Exit code 0 when every level passed, 1 otherwise, 2 when
// `name` is not a level the build list holds.
int RunLevelCheck(const std::string& name, const GameOptions& options, std::ostream& out, std::ostream& err);

}  // namespace app
