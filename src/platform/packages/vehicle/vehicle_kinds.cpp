/*
 * Ties three vehicle component types to the string names they are registered under with the
 * engine; the call takes no input and reports no result.
 */
#include "platform/packages/vehicle/vehicle_kinds.h"

#include "platform/engine/type_registry.h"
#include "platform/packages/vehicle/vehicle_camera.h"
#include "platform/packages/vehicle/vehicle_controller.h"
#include "platform/packages/vehicle/vehicle_door.h"

namespace vehicle {

void RegisterVehicleKinds() {
    eng::RegisterKind<VehicleController>("VehicleController");
    eng::RegisterKind<VehicleCamera>("VehicleCamera");
    eng::RegisterKind<VehicleDoor>("VehicleDoor");
}

}  // namespace vehicle
