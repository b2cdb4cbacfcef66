#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

// A flat water plane; drawn by the renderer, read by swimming.
class Water : public Component {
public:
    Vec2 size{600, 600};
    static void Describe(TypeBuilder<Water>& t);
    float level() const { return transform().position().y; }
};

}  // namespace eng
