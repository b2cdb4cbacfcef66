// The waypoint roaming DeerAi, DinoAi and EnemyAi share: the level's
// waypoints found by name, a random pick among them with the countdown to
// keep to it, and the agent sent on or stood still.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/engine/engine.h"
#include "platform/services/nav/nav_agent.h"

namespace creatures {

// The objects named `prefix` followed by 1 to `count` ("Waypoint1", ..., or
// the deer's bare "1", ...), in order; a missing one leaves its slot empty.
std::vector<eng::ObjectRef> FindWaypoints(eng::Engine& engine, const char* prefix, int count);

// Draws how many frames to keep to the next waypoint (from `countdownFrom`
// to 400) into `timethink`, then which of `count` slots it is into `index`,
// in that order, and returns that slot of `targets` (empty past its end).
eng::ObjectRef PickWaypoint(eng::Random& random, const std::vector<eng::ObjectRef>& targets, int count,
                            int countdownFrom, int32_t& timethink, int32_t& index);

// Sends the agent, if there is one, towards `to` at `speed`; at speed 0 with
// its own position it stands still.
void Steer(eng::NavAgent* agent, eng::Vec3 to, float speed);

}  // namespace creatures
