/*
 * Creates NPCs from a template, one at a time or as a timed batch, and starts each on its way.
 * Every path ends in SpawnOne, which prunes the list of living NPCs, checks the limit, places the
 * new object on a ring, hands over its orders and sends it to a first goal. spawnedNpcs is the
 * basis for the limit, while totalSpawned only grows and sets the next place on the ring.
 */
#include "platform/packages/shooter/npc_spawner.h"

#include <cmath>

#include "platform/packages/shooter/npc_controller.h"
#include "platform/packages/shooter/waypoint_group.h"

namespace shooter {

void NpcSpawner::Describe(eng::TypeBuilder<NpcSpawner>& t) {
    t.field("npcTemplate", &NpcSpawner::npcTemplate);
    t.field("spawnCount", &NpcSpawner::spawnCount);
    t.field("huntPlayer", &NpcSpawner::huntPlayer);
    t.field("waypointGroup", &NpcSpawner::waypointGroup);
    t.field("firstWaypoint", &NpcSpawner::firstWaypoint);
    t.field("spawnOnStart", &NpcSpawner::spawnOnStart);
    t.field("spawnInterval", &NpcSpawner::spawnInterval);
    t.field("maxAlive", &NpcSpawner::maxAlive);
    t.field("spawnTag", &NpcSpawner::spawnTag);
    t.field("spreadRadius", &NpcSpawner::spreadRadius);
    t.state("spawnedNpcs", &NpcSpawner::spawnedNpcs);
    t.state("totalSpawned", &NpcSpawner::totalSpawned);
    t.op("SpawnBatch", &NpcSpawner::SpawnBatch);
    t.op("SpawnOne", &NpcSpawner::OpSpawnOne);
    t.property("aliveCount", &NpcSpawner::aliveCount);
}

void NpcSpawner::Start() {
    if (spawnOnStart) SpawnBatch();
}

// Each call starts its own routine, so a second call during a batch does not wait for the first.
void NpcSpawner::SpawnBatch() { StartRoutine(BatchRoutine(spawnCount)); }

// The count is a copy, so changing spawnCount does not alter a batch already running.
eng::Routine NpcSpawner::BatchRoutine(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        SpawnOne();
        // There is no wait after the last NPC: three at 0.5 seconds are due at about 0, 0.5 and 1.
        // A spawn that fails still uses up its turn.
        if (i + 1 < count) co_await eng::WaitSeconds{spawnInterval};
    }
}

void NpcSpawner::DropGone() {
    // The null test comes first because isDestroyed is called through the reference.
    std::erase_if(spawnedNpcs, [](const eng::ObjectRef& r) { return !r || r->isDestroyed(); });
}

int NpcSpawner::aliveCount() const {
    int n = 0;
    // Gone entries are skipped rather than removed, since this method is const.
    for (const eng::ObjectRef& r : spawnedNpcs)
        if (r && !r->isDestroyed()) ++n;
    return n;
}

void NpcSpawner::Forget(const eng::GameObject& npc) {
    std::erase_if(spawnedNpcs, [&](const eng::ObjectRef& r) { return !r || r.get() == &npc; });
}

eng::GameObject* NpcSpawner::SpawnOne() {
    // Pruning must come before the limit check, or NPCs that are gone would still take up places
    // under maxAlive.
    DropGone();
    if (maxAlive > 0 && static_cast<int32_t>(spawnedNpcs.size()) >= maxAlive) return nullptr;
    if (npcTemplate.empty()) {
        engine().log().Warning("NpcSpawner '" + gameObject().name() + "': no npcTemplate");
        return nullptr;
    }
    // Spread the NPCs on a ring so they do not start inside each other.
    const float angle = static_cast<float>(totalSpawned) * 2.39996f;  // golden angle, radians
    // The offset follows the world axes, not the spawner's rotation. With a radius of 1.5, the
    // first NPC lands at (1.5, 0, 0) and the second near (-1.11, 0, 1.01). A failed spawn does not
    // advance totalSpawned, so the next try uses the same place.
    const eng::Vec3 offset{std::cos(angle) * spreadRadius, 0, std::sin(angle) * spreadRadius};
    std::string err;
    eng::GameObject* obj =
        engine().loader().Instantiate(npcTemplate, transform().position() + offset, transform().rotation(), &err);
    if (!obj) {
        engine().log().Error("NpcSpawner '" + gameObject().name() + "': " + err);
        return nullptr;
    }
    if (!spawnTag.empty()) obj->SetTag(spawnTag);
    ++totalSpawned;
    // The object is listed before its controller is checked, so one without a controller also
    // counts toward maxAlive.
    spawnedNpcs.emplace_back(obj);

    CommandableNpc* npc = obj->GetComponent<CommandableNpc>();
    if (!npc) {
        engine().log().Warning("NpcSpawner '" + gameObject().name() + "': template '" + npcTemplate.name +
                               "' has no NPC controller");
        return obj;
    }
    NpcSpawnOrders orders;
    orders.spawner = this;
    orders.huntPlayer = huntPlayer;
    orders.waypointGroup = waypointGroup.get();
    orders.firstWaypoint = firstWaypoint;
    // The orders go in before SpawnNPC, so they are already applied when it runs.
    npc->ApplySpawnOrders(orders);
    npc->SpawnNPC();

    // The NPC's own position is the fallback goal when there is no player to hunt, no group, or no
    // such waypoint.
    eng::Vec3 goal = obj->transform().position();
    if (huntPlayer) {
        if (eng::GameObject* player = engine().objects().FindWithTag("Player")) goal = player->transform().position();
    } else if (WaypointGroup* group = waypointGroup.get()) {
        // firstWaypoint counts from 1 and At from 0, so waypoint 1 is read as index 0.
        if (eng::Transform* w = group->At(firstWaypoint - 1)) goal = w->position();
    }
    npc->GoToPosition(goal, true);
    return obj;
}

}  // namespace shooter
