/*
 * Shifts every scene root by one common offset when this object strays past the threshold
 * horizontally, so the roots keep their places relative to each other.
 */
#include "platform/packages/shooter/world_recenter.h"

#include <cmath>

namespace shooter {

void WorldRecenter::Describe(eng::TypeBuilder<WorldRecenter>& t) {
    t.field("threshold", &WorldRecenter::threshold);
    t.state("recenterTime", &WorldRecenter::recenterTime);
    t.state("lastShift", &WorldRecenter::lastShift);
    t.op("Recenter", &WorldRecenter::Recenter);
}

void WorldRecenter::LateUpdate() {
    if (threshold <= 0) return;
    const eng::Vec3 p = transform().position();
    if (std::sqrt(p.x * p.x + p.z * p.z) > threshold) Recenter();
}

void WorldRecenter::Recenter() {
    const eng::Vec3 p = transform().root().position();
    // A root at (1200, 5, -300) gives the shift (-1200, 0, 300) and ends at (0, 5, 0); height is
    // kept. The value is fixed before the loop, which also moves that root.
    lastShift = {-p.x, 0, -p.z};
    for (eng::GameObject* root : engine().objects().Roots()) {
        eng::Transform& t = root->transform();
        t.SetPosition(t.position() + lastShift);
    }
    recenterTime = static_cast<float>(engine().time().time);
}

}  // namespace shooter
