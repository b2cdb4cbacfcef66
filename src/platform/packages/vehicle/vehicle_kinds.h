// Registers the vehicle component kinds.
#pragma once

namespace vehicle {
void RegisterVehicleKinds();
}
