// The "NavObstacle" component: marks a static object as blocking for the
// navigation mesh build. The box is in the object's local space (centre and
// full size, scaled by the object's scale) and follows its yaw; pitch and roll
// are ignored, since the mesh only knows upright boxes. It should reach into
// the ground so agents cannot slip under it. Moving it after the build changes
// nothing: the mesh is static.
#pragma once

#include "platform/core/math.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/nav/nav_mesh.h"

namespace eng {

class NavObstacle : public Component {
public:
    Vec3 center{0, 0, 0};  // local space
    Vec3 size{1, 1, 1};    // local space, full extents

    static void Describe(TypeBuilder<NavObstacle>& t) {
        t.field("center", &NavObstacle::center);
        t.field("size", &NavObstacle::size);
    }
    // The box in world space, as the mesh build takes it.
    NavBox WorldBox() const;
};

}  // namespace eng
