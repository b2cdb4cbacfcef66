/*
 * Toggles driving on the use key, through a switch that is looked up again on each use. Getting
 * out needs only the switch, while getting in also checks both objects, the player's active state
 * and the distance.
 */
#include "platform/packages/vehicle/vehicle_door.h"

#include "platform/packages/vehicle/drive_mode_switch.h"

namespace vehicle {

void VehicleDoor::Describe(eng::TypeBuilder<VehicleDoor>& t) {
    t.field("vehicle", &VehicleDoor::vehicle);
    t.field("player", &VehicleDoor::player);
    t.field("modeSwitch", &VehicleDoor::modeSwitch);
    t.field("useKey", &VehicleDoor::useKey);
    t.field("enterDistance", &VehicleDoor::enterDistance);
    t.state("playerDistance", &VehicleDoor::playerDistance);
    t.op("Use", &VehicleDoor::Use);
}

DriveModeSwitch* VehicleDoor::FindSwitch() const {
    const eng::GameObject* holder = modeSwitch ? modeSwitch.get() : &gameObject();
    return holder->GetComponent<DriveModeSwitch>();
}

void VehicleDoor::Update() {
    const eng::GameObject* car = vehicle.get();
    const eng::GameObject* body = player.get();
    // No length is negative, so -1 cannot be mistaken for a distance. Use measures again instead
    // of reading this field.
    playerDistance = (car && body) ? eng::Length(body->transform().position() - car->transform().position()) : -1;
    if (!useKey.empty() && engine().input().GetKeyDown(useKey)) Use();
}

bool VehicleDoor::Use() {
    DriveModeSwitch* mode = FindSwitch();
    if (!mode) {
        engine().log().Warning("VehicleDoor on '" + gameObject().name() + "': no play mode to switch");
        return false;
    }
    // Tested before the car and player are looked up, so getting out works even when either is
    // missing.
    if (mode->isDriving()) {
        mode->SetDriving(false);
        return true;
    }
    const eng::GameObject* car = vehicle.get();
    const eng::GameObject* body = player.get();
    if (!car || !body || !body->activeInHierarchy()) return false;
    // The limit itself still counts: with 4.5, a distance of 4.5 gets in and 4.6 does not.
    if (eng::Length(body->transform().position() - car->transform().position()) > enterDistance) return false;
    mode->SetDriving(true);
    return true;
}

}  // namespace vehicle
