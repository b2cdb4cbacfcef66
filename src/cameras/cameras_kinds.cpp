/*
 * Ties each camera component class to the name string under which the engine's type registry knows
 * it.
 */
#include "cameras/cameras_kinds.h"

#include "cameras/camer_orbit.h"
#include "cameras/camera_cs.h"
#include "cameras/camera_control.h"
#include "cameras/chase_camera_switch.h"
#include "cameras/crosss_hair_transform.h"
#include "cameras/follow_camera.h"
#include "cameras/gun_ratate.h"
#include "cameras/rotate_car.h"
#include "platform/engine/type_registry.h"

namespace cameras {

void RegisterCamerasKinds() {
    // The strings repeat the class names letter for letter, including spellings such as CamerOrbit
    // and the small first letter of rotateCar, so respelling one changes the registered name.
    eng::RegisterKind<CameraControl>("CameraControl");
    eng::RegisterKind<CamerOrbit>("CamerOrbit");
    eng::RegisterKind<FollowCamera>("FollowCamera");
    eng::RegisterKind<ChaseCameraSwitch>("ChaseCameraSwitch");
    eng::RegisterKind<rotateCar>("rotateCar");
    eng::RegisterKind<CrosssHairTransform>("CrosssHairTransform");
    eng::RegisterKind<GunRatate>("GunRatate");
    eng::RegisterKind<camera_cs>("camera_cs");
}

}  // namespace cameras
