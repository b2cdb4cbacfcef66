#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

// A view into the scene. The renderer draws from the object tagged
// "MainCamera"; rays "from the view" start at its position along its forward.
class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 1000;
    static void Describe(TypeBuilder<Camera>& t);
};

}  // namespace eng
