/*
 * Hands the heights of the Terrain on the same object to physics as a square height field that
 * starts at one corner; BodyOffset moves that corner back by half the size, which centres the
 * field on the object.
 */
#include "platform/services/physics/terrain_collider.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace eng {

const Terrain* TerrainCollider::terrain() const {
    Terrain* t = terrain_.get();
    // The cached reference is looked up again when it is empty or names a Terrain on another
    // object.
    if (!t || &static_cast<Component*>(t)->gameObject() != &gameObject()) {
        t = GetComponent<Terrain>();
        terrain_ = t;
    }
    return t;
}

bool TerrainCollider::BuildShape(Vec3, physics::Shape& out, std::string& err) const {
    const Terrain* t = terrain();
    if (!t) {
        err = "needs a Terrain component on the same object";
        return false;
    }
    const int n = t->resolution;
    if (n < 2 || t->heights().size() != static_cast<size_t>(n) * static_cast<size_t>(n)) {
        err = "the Terrain has no heights yet";
        return false;
    }
    // Terrain heights are rows along +Z of samples along +X, the height
    // field's own layout.
    out = physics::HeightFieldShape{n, n, t->heights(), t->size.x, t->size.y};
    return true;
}

Bounds TerrainCollider::LocalBounds(Vec3) const {
    const Terrain* t = terrain();
    if (!t || t->heights().empty()) return {};
    auto [lo, hi] = std::minmax_element(t->heights().begin(), t->heights().end());
    // Heights from 2 to 6 give a centre of 4 and a half extent of 2.
    return {{t->size.x * 0.5f, (*lo + *hi) * 0.5f, t->size.y * 0.5f},
            {t->size.x * 0.5f, (*hi - *lo) * 0.5f, t->size.y * 0.5f}};
}

Collider::ShapeKey TerrainCollider::shapeKey() const {
    const Terrain* t = terrain();
    if (!t) return {};
    // The + 1 keeps a Terrain at version 0 apart from the empty key returned without one.
    return {{t->size.x, t->size.y, static_cast<float>(t->resolution)}, t->version() + 1};
}

Vec3 TerrainCollider::BodyOffset(Vec3) const {
    const Terrain* t = terrain();
    return t ? Vec3{-t->size.x * 0.5f, 0, -t->size.y * 0.5f} : Vec3{};
}

}  // namespace eng
