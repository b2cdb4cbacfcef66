// GunRatate: spins a gun on display about its local up axis by `speed`
// degrees every frame (a per-frame rate: 30 degrees a second at 60 frames
// per second with the default).
#pragma once

#include "platform/engine/engine.h"

namespace cameras {

class GunRatate : public eng::Component {
public:
    float speed = 0.5f;  // degrees per frame

    static void Describe(eng::TypeBuilder<GunRatate>& t) { t.field("speed", &GunRatate::speed); }
    void Update() override { transform().Rotate(eng::Vec3::Up(), speed, eng::Space::Self); }
};

}  // namespace cameras
