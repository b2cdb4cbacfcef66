// NpcSpawner: creates NPCs from an object template and gives them their
// orders: its own waypoint group and first waypoint, hunting the player when
// `huntPlayer` is set, then a run to that waypoint (or, for a hunter, to the
// player). The NPC controller is reached through CommandableNpc.
//
// `spawnOnStart` spawns one batch when the spawner starts, so a spawner in a
// wave's template sends its NPCs when the wave creates it.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace shooter {

class WaypointGroup;

class NpcSpawner : public eng::Component {
public:
    eng::TemplateRef npcTemplate;
    int32_t spawnCount = 1;  // NPCs per batch
    bool huntPlayer = false;
    eng::Ref<WaypointGroup> waypointGroup;
    int32_t firstWaypoint = 1;  // 1-based
    bool spawnOnStart = false;
    float spawnInterval = 0.5f;  // seconds between the NPCs of a batch
    int32_t maxAlive = 0;        // 0: no limit
    std::string spawnTag;        // tag given to the NPCs; empty keeps the template's
    float spreadRadius = 1.5f;   // units around the spawner the NPCs appear on

    std::vector<eng::ObjectRef> spawnedNpcs;  // alive ones
    int32_t totalSpawned = 0;

    static void Describe(eng::TypeBuilder<NpcSpawner>& t);
    void Start() override;

    // Spawns one batch of `spawnCount` NPCs, `spawnInterval` apart.
    void SpawnBatch();
    // Spawns one NPC now; null when the template fails or the limit is reached.
    eng::GameObject* SpawnOne();
    // A spawned NPC died or went away.
    void Forget(const eng::GameObject& npc);
    int aliveCount() const;

private:
    bool OpSpawnOne() { return SpawnOne() != nullptr; }  // operations return data, not objects
    eng::Routine BatchRoutine(int32_t count);
    void DropGone();
};

}  // namespace shooter
