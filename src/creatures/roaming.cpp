/*
 * Stateless helpers for walking between waypoints: PickWaypoint draws from a list such as
 * FindWaypoints returns and leaves the countdown and index in the caller's variables, and Steer
 * hands a position to the agent.
 */
#include "creatures/roaming.h"

#include <string>

namespace creatures {

std::vector<eng::ObjectRef> FindWaypoints(eng::Engine& engine, const char* prefix, int count) {
    std::vector<eng::ObjectRef> found;
    found.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) found.emplace_back(engine.objects().Find(prefix + std::to_string(i + 1)));
    return found;
}

eng::ObjectRef PickWaypoint(eng::Random& random, const std::vector<eng::ObjectRef>& targets, int count,
                            int countdownFrom, int32_t& timethink, int32_t& index) {
    // Swapping these two draws would give different results from the same random sequence.
    timethink = random.Range(countdownFrom, 400);
    index = random.Range(0, count);
    return index < static_cast<int>(targets.size()) ? targets[static_cast<size_t>(index)] : eng::ObjectRef();
}

void Steer(eng::NavAgent* agent, eng::Vec3 to, float speed) {
    if (!agent) return;
    agent->speed = speed;
    agent->SetDestination(to);
}

}  // namespace creatures
