// Registers the cameras component kinds.
#pragma once

namespace cameras {
void RegisterCamerasKinds();
}
