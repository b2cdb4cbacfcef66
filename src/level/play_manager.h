// PlayManager: a vehicle level's play mode, on foot or in the car. Every
// frame (late, after everything moved) it shows one set of objects and hides
// the other, and keeps the hidden body where the visible one is: in the car
// the on-foot body in slot 2 of `players` rides along with the car; on foot
// the hidden car follows that body. Switching back thus continues from the
// same place, facing the same way.
//
// The vehicle package gets the player in and out through
// vehicle::DriveModeSwitch, which this implements (VehicleDoor, the use key
// and the touch buttons).
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/packages/vehicle/drive_mode_switch.h"

namespace level {

class PlayManager : public eng::Component, public vehicle::DriveModeSwitch {
public:
    std::vector<eng::ObjectRef> players;  // slot 2 is kept together with the vehicle
    eng::ObjectRef vehicle;
    eng::ObjectRef vehicleCam;
    bool j = false;  // true: in the vehicle
    eng::ObjectRef vehicleCanvess;
    eng::ObjectRef FPSCanves;

    static void Describe(eng::TypeBuilder<PlayManager>& t);
    void LateUpdate() override;

    void FPSOn(bool inVehicle) { j = inVehicle; }
    void VehicleOn() {}

    bool isDriving() const override { return j; }
    void SetDriving(bool driving) override { FPSOn(driving); }

private:
    bool reportedShortPlayers_ = false;
};

}  // namespace level
