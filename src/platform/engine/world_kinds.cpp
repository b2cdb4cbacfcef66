/*
 * Ties each world component type to the string name scenes know it by. Changing a string here
 * would leave scenes that use the old name without a matching kind.
 */
#include "platform/engine/world_kinds.h"

#include "platform/engine/camera.h"
#include "platform/engine/model.h"
#include "platform/engine/prop_scatter.h"
#include "platform/engine/snap_to_ground.h"
#include "platform/engine/terrain.h"
#include "platform/engine/water.h"
#include "platform/engine/weather.h"

namespace eng {

void RegisterWorldKinds() {
    RegisterKind<Terrain>("Terrain");
    RegisterKind<Water>("Water");
    RegisterKind<Model>("Model");
    RegisterKind<Camera>("Camera");
    RegisterKind<SnapToGround>("SnapToGround");
    RegisterKind<PropScatter>("PropScatter");
    RegisterKind<Weather>("Weather");
}

}  // namespace eng
