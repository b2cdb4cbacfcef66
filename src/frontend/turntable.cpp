/*
 * Adds a frame-time-scaled step each Update, so speed does not depend on frame rate.
 */
#include "frontend/turntable.h"

#include "platform/engine/engine.h"

namespace frontend {

void Turntable::Update() {
    transform().Rotate(eng::Vec3::Up(), degreesPerSecond * static_cast<float>(engine().time().deltaTime),
                       eng::Space::World);
}

}  // namespace frontend
