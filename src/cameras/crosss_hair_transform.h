// CrosssHairTransform: on the level HUD's crosshair. Every frame it casts the
// main camera's centre ray (1000 units, the default query layers, past the
// camera's own rig) and plays the clip "crosshair" when the hit collider's
// object or its rigid body's object is tagged "Flesh", "crosshairout"
// otherwise. A miss changes nothing. Playing the clip that already plays
// continues it, so the request repeats every frame without restarting it.
//
// Needs a ClipAnimation on its own object with both clips; a ClipLook beside
// it turns the playing clip into the crosshair's size and colour
// (assets/templates/level_hud.json).
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/camera.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/services/physics/physics_service.h"

namespace cameras {

class CrosssHairTransform : public eng::Component {
public:
    eng::Ref<eng::Camera> cam;  // replaced at start by the "MainCamera" object's camera

    static constexpr float kRange = 1000;

    static void Describe(eng::TypeBuilder<CrosssHairTransform>& t) { t.field("cam", &CrosssHairTransform::cam); }
    void Start() override;
    void Update() override;
    static bool IsFlesh(const eng::RaycastHit& hit);

private:
    eng::Ref<eng::ClipAnimation> clips_;
};

}  // namespace cameras
