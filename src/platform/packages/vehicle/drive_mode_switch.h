// DriveModeSwitch: how the vehicle package gets the player in and out of the
// car without knowing the game's play-mode component, which implements it
// (found with GetComponent<DriveModeSwitch>() on the object VehicleDoor
// names).
#pragma once

namespace vehicle {

class DriveModeSwitch {
public:
    virtual ~DriveModeSwitch() = default;
    virtual bool isDriving() const = 0;
    // true: into the car; false: out, on foot.
    virtual void SetDriving(bool driving) = 0;
};

}  // namespace vehicle
