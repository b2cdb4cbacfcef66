// What a headless run has done so far — shots fired, shots that hit, head
// hits, hit points lost — summed over every rig it had: a level reload brings
// a new rig whose counters start again at 0. The demo and the balance runs
// read it after each frame.
#pragma once

#include <cstdint>
#include <vector>

namespace eng {
class Engine;
}
namespace shooter {
class Weapon;
}

namespace app {

class RunTally {
public:
    int shots = 0, hits = 0, headHits = 0;
    double damage = 0;  // only losses: a revive's refill is not damage undone

    void Observe(eng::Engine& engine);

private:
    uint64_t rig_ = 0;
    int bankedShots_ = 0, bankedHits_ = 0, bankedHead_ = 0;
    int curShots_ = 0, curHits_ = 0, curHead_ = 0;
    float lastHitPoints_ = 0;
    bool haveHitPoints_ = false;
    std::vector<shooter::Weapon*> weapons_;  // reused every frame
};

}  // namespace app
