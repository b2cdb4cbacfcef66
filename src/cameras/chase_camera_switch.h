// ChaseCameraSwitch: on the vehicle's chase camera, switches the driving
// view between that camera and a FollowCamera placed in the level.
//
// The view drawn (and read by everything that looks for "the camera") is the
// active object tagged "MainCamera", so the switch moves that tag between the
// two cameras. Both keep running all the time, so either view is already in
// place when it is chosen. The level shows the chase camera only while
// driving; hidden, the switch gives the tag back to it, so on foot the
// player's own camera is the only main camera. The ears stay on the chase
// camera (its AudioListener), a few units from the follow camera.
#pragma once

#include <string>

#include "platform/engine/engine.h"

namespace cameras {

class ChaseCameraSwitch : public eng::Component {
public:
    eng::ObjectRef followCamera;  // the object with the FollowCamera view
    std::string switchKey = "V";  // the car's touch controls hold it for their "VIEW" button
    bool following = false;       // the follow camera is the driving view

    static void Describe(eng::TypeBuilder<ChaseCameraSwitch>& t);
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The other view.
    void Switch();
    // True while the follow camera is the one drawn.
    bool followShown() const { return shown_; }

private:
    void Show(bool follow);

    bool shown_ = false;  // the follow camera holds the tag
    bool warnedNoFollow_ = false;
};

}  // namespace cameras
