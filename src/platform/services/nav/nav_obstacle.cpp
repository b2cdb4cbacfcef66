/*
 * Turns a component's local box into a world-space NavBox; fabs keeps half-extents positive under
 * mirrored scales: size 3 at scale -2 gives 3.
 */
#include "platform/services/nav/nav_obstacle.h"

#include <cmath>

namespace eng {

NavBox NavObstacle::WorldBox() const {
    const Transform& t = transform();
    const Vec3 s = t.lossyScale();
    NavBox box;
    box.center = t.TransformPoint(center);
    box.halfExtents = {std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f, std::fabs(size.z * s.z) * 0.5f};
    box.yawDegrees = t.eulerAngles().y;
    return box;
}

}  // namespace eng
