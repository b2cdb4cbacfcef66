// WaveSpawner: runs a level's waves. Waits `timeBetweenWaves`, creates the
// creatures of the stored wave ("nextWave") at random spawn points, waits
// until nothing tagged "Enemy" is left, then advances the stored index and
// starts the level state's "WaitFroWhile" routine (the level-complete panel).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/ui/text.h"

namespace shooter {
class Weapon;
}  // namespace shooter

namespace level {

class WaveSpawner : public eng::Component {
public:
    enum class SpawnState { SPAWNING = 0, WAITING = 1, COUNTING = 2 };

    struct Wave {
        std::string name;
        eng::TemplateRef enemy;
        int32_t count = 0;
        float rate = 1;
        static void Describe(eng::RecordBuilder<Wave>& r) {
            r.field("name", &Wave::name);
            r.field("enemy", &Wave::enemy);
            r.field("count", &Wave::count);
            r.field("rate", &Wave::rate);
        }
    };

    std::vector<Wave> waves;
    int32_t nextWave = 0;  // not read: the preference holds the index
    eng::Ref<eng::Text> levelno;
    std::vector<eng::ObjectRef> spawnPoints;
    float timeBetweenWaves = 5;

    static void Describe(eng::TypeBuilder<WaveSpawner>& t);

    int32_t NextWave() const;
    float WaveCountdown() const { return waveCountdown; }
    SpawnState State() const { return state; }

    void Start() override;
    void Update() override;

    bool EnemyIsAlive();
    void WaveCompleted();
    eng::Routine SpawnWave(Wave w);
    void SpawnEnemy(const eng::TemplateRef& enemy);
    void CompleteOff() {}

    // Seconds every carried gun may stay empty, magazine and reserve, while
    // creatures are left, before the level fills them again.
    static constexpr float kDryResupplySeconds = 10;

private:
    void ResupplyWhenDry();
    float waveCountdown = 0;
    float searchCountdown = 1;
    SpawnState state = SpawnState::COUNTING;
    bool warnedBadIndex_ = false;
    std::vector<shooter::Weapon*> weapons_;  // reused at each resupply
    float dryCheckCountdown_ = 0;
    float drySeconds_ = 0;  // seconds every carried gun has been empty
};

}  // namespace level

template <>
struct eng::EnumNames<level::WaveSpawner::SpawnState> {
    using S = level::WaveSpawner::SpawnState;
    static constexpr std::pair<const char*, S> items[] = {
        {"SPAWNING", S::SPAWNING}, {"WAITING", S::WAITING}, {"COUNTING", S::COUNTING}};
};
