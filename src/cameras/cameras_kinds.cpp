#include "cameras/cameras_kinds.h"

#include "cameras/camera_control.h"
#include "platform/engine/type_registry.h"

namespace cameras {

void RegisterCamerasKinds() { eng::RegisterKind<CameraControl>("CameraControl"); }

}  // namespace cameras
