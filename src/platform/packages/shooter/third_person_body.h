// ThirdPersonBody: the player's visible body, shown only in the third-person
// view. The view is third person while the main camera's CameraControl says
// so (`thirdPersonActive`), or, without one, while MouseLook's `thirdPerson`
// flag is set. When it starts it hands itself and its body object to the
// CameraControl (`bodyComponent`, `bodyObject`), when the scene has one; the
// camera stamps `switchTime` when the view returns to first person.
#pragma once

#include "platform/engine/engine.h"

namespace shooter {

class ThirdPersonBody : public eng::Component {
public:
    eng::ObjectRef bodyObject;  // the body model; a child of the player object

    bool shown = false;     // the body is visible
    float switchTime = -1;  // game time the view last switched back to first person, -1 never

    static void Describe(eng::TypeBuilder<ThirdPersonBody>& t);
    void Start() override;
    void LateUpdate() override;

    bool thirdPersonView() const;
};

}  // namespace shooter
