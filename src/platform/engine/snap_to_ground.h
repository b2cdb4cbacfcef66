#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

// Puts its object on the first Terrain's surface (plus `offset`) when created,
// so level data can place props by x and z alone.
class SnapToGround : public Component {
public:
    float offset = 0;
    static void Describe(TypeBuilder<SnapToGround>& t);
    void Awake() override;
};

}  // namespace eng
