// Registers the vehicle package's kinds: VehicleController (the car),
// VehicleCamera (its chase camera) and VehicleDoor (getting in and out).
#pragma once

namespace vehicle {
void RegisterVehicleKinds();
}
