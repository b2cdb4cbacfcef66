#include "platform/packages/vehicle/vehicle_kinds.h"

#include "platform/engine/type_registry.h"

namespace vehicle {

void RegisterVehicleKinds() {}

}  // namespace vehicle
