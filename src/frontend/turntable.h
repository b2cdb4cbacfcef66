// Turntable: turns its object about the vertical axis at a steady rate, for
// the armoury's gun showcase. Game time, so it stands still while paused.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace frontend {

class Turntable : public eng::Component {
public:
    float degreesPerSecond = 30;

    static void Describe(eng::TypeBuilder<Turntable>& t) { t.field("degreesPerSecond", &Turntable::degreesPerSecond); }
    void Update() override;
};

}  // namespace frontend
