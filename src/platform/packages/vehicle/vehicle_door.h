// VehicleDoor: the use key gets the player into the car when they stand
// within `enterDistance` of it, and out of it again while driving (the
// touch controls' get-in and get-out buttons hold the same key). It sits on
// an object that stays active in both modes (the car itself is hidden while
// the player is on foot) and switches the mode through the DriveModeSwitch
// on `modeSwitch` (its own object when none is given).
#pragma once

#include <string>

#include "platform/engine/engine.h"

namespace vehicle {

class DriveModeSwitch;

class VehicleDoor : public eng::Component {
public:
    eng::ObjectRef vehicle;     // the car
    eng::ObjectRef player;      // the on-foot player whose distance counts
    eng::ObjectRef modeSwitch;  // carries the DriveModeSwitch; none: this object
    std::string useKey = "E";
    float enterDistance = 4.5f;  // units, from the player to the car's origin

    // Run-time state
    float playerDistance = -1;  // this frame, on foot; -1 when unknown

    static void Describe(eng::TypeBuilder<VehicleDoor>& t);
    void Update() override;

    // What the use key does now: true when it got in or out.
    bool Use();

private:
    DriveModeSwitch* FindSwitch() const;
};

}  // namespace vehicle
