#include "cameras/cameras_kinds.h"

#include "platform/engine/type_registry.h"

namespace cameras {

void RegisterCamerasKinds() {}

}  // namespace cameras
