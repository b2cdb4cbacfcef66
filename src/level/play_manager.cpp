#include "level/play_manager.h"

#include "platform/engine/engine.h"

namespace level {

namespace {

// The body kept together with the vehicle.
constexpr size_t kKeptPlayerSlot = 2;

void Show(const eng::ObjectRef& obj, bool shown) {
    if (eng::GameObject* o = obj.get()) o->SetActive(shown);
}

void PlaceAt(const eng::ObjectRef& moved, const eng::ObjectRef& at) {
    eng::GameObject* m = moved.get();
    const eng::GameObject* a = at.get();
    if (!m || !a) return;
    m->transform().SetPosition(a->transform().position());
    m->transform().SetRotation(a->transform().rotation());
}

}  // namespace

void PlayManager::Describe(eng::TypeBuilder<PlayManager>& t) {
    t.field("players", &PlayManager::players);
    t.field("vehicle", &PlayManager::vehicle);
    t.field("vehicleCam", &PlayManager::vehicleCam);
    t.field("j", &PlayManager::j);
    t.field("vehicleCanvess", &PlayManager::vehicleCanvess);
    t.field("FPSCanves", &PlayManager::FPSCanves);
    t.op("FPSOn", &PlayManager::FPSOn);
    t.op("VehicleOn", &PlayManager::VehicleOn);
}

void PlayManager::LateUpdate() {
    for (const eng::ObjectRef& p : players) Show(p, !j);
    Show(vehicle, j);
    Show(vehicleCam, j);
    Show(vehicleCanvess, j);
    Show(FPSCanves, !j);

    // Without a slot 2 there is no body to keep with the car: the level
    // still switches what it shows, and says once what is missing.
    if (players.size() <= kKeptPlayerSlot) {
        if (!reportedShortPlayers_) {
            engine().log().Warning("PlayManager on '" + gameObject().name() +
                                   "': players needs at least 3 objects (slot 2 is kept with the vehicle)");
            reportedShortPlayers_ = true;
        }
        return;
    }
    const eng::ObjectRef& kept = players[kKeptPlayerSlot];
    if (j) PlaceAt(kept, vehicle);
    else PlaceAt(vehicle, kept);
}

}  // namespace level
