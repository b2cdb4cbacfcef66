// healthFind: an on-screen health image that rewrites its own fill every
// frame from `hitPoints`; creature attacks lower the same fill for a moment.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/ui/image.h"

namespace level {

class healthFind : public eng::Component {
public:
    eng::Ref<eng::Image> health;
    float hitPoints = 1;

    static void Describe(eng::TypeBuilder<healthFind>& t) {
        t.state("health", &healthFind::health);
        t.field("hitPoints", &healthFind::hitPoints);
    }
    void Start() override { health = eng::Ref<eng::Image>(GetComponent<eng::Image>()); }
    void Update() override {
        if (eng::Image* img = health.get()) img->fillAmount = hitPoints;
    }
};

// bloodFind: marks the object of the on-screen blood effect (that object
// carries a clip animation and an image). No behaviour of its own.
class bloodFind : public eng::Component {};

}  // namespace level
