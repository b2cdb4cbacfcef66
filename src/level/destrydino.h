// destrydino: an effect object (blood, hit sparks) that clears itself: every
// frame it asks for its own object's removal 6 seconds later. The engine
// keeps the earliest request, so the object goes 6 s after its first frame.
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/type_registry.h"

namespace level {

class destrydino : public eng::Component {
public:
    static constexpr double kLifetimeSeconds = 6;

    static void Describe(eng::TypeBuilder<destrydino>&) {}
    void Update() override { engine().objects().Destroy(gameObject(), kLifetimeSeconds); }
};

}  // namespace level
