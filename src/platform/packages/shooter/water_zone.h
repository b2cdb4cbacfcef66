// WaterZone: a volume of water, usually a trigger BoxCollider on the same
// object (its world box is the volume; the top face is the surface). Without
// a collider the volume is `size` centred on the object. The player swims
// while the surface is deep enough above the feet (FpsMovement asks every
// zone), and the zone raises `viewUnderwater` while the main camera is inside
// it below the surface, handing it to the player camera when the scene has
// one (edge-triggered: written when the view goes under and when it comes
// out).
#pragma once

#include <optional>

#include "platform/engine/engine.h"

namespace shooter {

class WaterZone : public eng::Component {
public:
    eng::Vec3 size{10, 4, 10};  // units; only used without a collider

    bool viewUnderwater = false;  // the main camera is under this zone's surface
    bool playerInside = false;    // the player's feet are inside the volume

    static void Describe(eng::TypeBuilder<WaterZone>& t);
    void Update() override;
    void OnDisable() override;

    // The surface height when `p` lies inside the volume (or up to half a
    // unit under it), else nothing.
    std::optional<float> SurfaceAbove(eng::Vec3 p) const;

private:
    void SetViewUnderwater(bool under);
};

}  // namespace shooter
