/*
 * Binds the camera's three view fields to their names through the type builder.
 */
#include "platform/engine/camera.h"

namespace eng {

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClip", &Camera::nearClip);
    t.field("farClip", &Camera::farClip);
}

}  // namespace eng
