// ThirdPersonBody: the player's visible body, shown only in the third-person
// view, while the first-person gun (the Models under the player's weapon
// object, drawn in camera space) is hidden. The view is third person while
// the player camera says so, or, without one, while MouseLook's
// `thirdPerson` flag is set. When it starts it hands itself and its body
// object to the player camera; the camera stamps `switchTime` when the view
// returns to first person.
#pragma once

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/model.h"

namespace shooter {

class ThirdPersonBody : public eng::Component {
public:
    eng::ObjectRef bodyObject;     // the body model; a child of the player object
    bool constantLooking = false;  // handed to the camera: no idle orbit, the body always faces the view

    bool shown = false;     // the body is visible
    float switchTime = -1;  // game time the view last switched back to first person, -1 never

    static void Describe(eng::TypeBuilder<ThirdPersonBody>& t);
    void Start() override;
    void LateUpdate() override;

    bool thirdPersonView() const;

private:
    void ShowGun(bool show);
    std::vector<eng::Model*> gunModels_;  // reused: filled only when the view changes
};

}  // namespace shooter
