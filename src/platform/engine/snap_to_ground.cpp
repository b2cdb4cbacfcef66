/*
 * Sets an object's y once, in Awake, and leaves x and z alone.
 */
#include "platform/engine/snap_to_ground.h"

#include "platform/engine/engine.h"
#include "platform/engine/terrain.h"

namespace eng {

void SnapToGround::Describe(TypeBuilder<SnapToGround>& t) { t.field("offset", &SnapToGround::offset); }

void SnapToGround::Awake() {
    Terrain* terrain = engine().objects().FindFirst<Terrain>();
    if (!terrain) return;
    // The terrain's own Awake may not have run yet; an empty grid would give its base height.
    if (terrain->heights().empty()) terrain->Rebuild();
    Vec3 p = transform().position();
    transform().SetPosition({p.x, terrain->HeightAt(p.x, p.z) + offset, p.z});
}

}  // namespace eng
