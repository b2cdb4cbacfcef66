/*
 * Moves the main camera tag between this object and `followCamera`. `following` is the view asked
 * for and `shown_` the one last applied; key presses, Switch and outside writes change the first,
 * and Show alone changes the tags and the second.
 */
#include "cameras/chase_camera_switch.h"

namespace cameras {

namespace {
constexpr const char* kMainCamera = "MainCamera";
constexpr const char* kUntagged = "Untagged";
}  // namespace

void ChaseCameraSwitch::Describe(eng::TypeBuilder<ChaseCameraSwitch>& t) {
    t.field("followCamera", &ChaseCameraSwitch::followCamera);
    t.field("switchKey", &ChaseCameraSwitch::switchKey);
    t.field("following", &ChaseCameraSwitch::following);
    t.op("Switch", &ChaseCameraSwitch::Switch);
    t.property("followShown", &ChaseCameraSwitch::followShown);
}

void ChaseCameraSwitch::OnEnable() { Show(following); }

// Leaves `following` as it is, so OnEnable brings back the view that was chosen before.
void ChaseCameraSwitch::OnDisable() { Show(false); }

void ChaseCameraSwitch::Update() {
    if (!switchKey.empty() && engine().input().GetKeyDown(switchKey)) following = !following;
    // `following` may also be set from the console or a button between frames.
    if (following != shown_) Show(following);
}

void ChaseCameraSwitch::Switch() {
    following = !following;
    // While the component is inactive only the request flips; OnEnable applies it later, so a
    // hidden camera keeps its tag.
    if (isActiveAndEnabled()) Show(following);
}

void ChaseCameraSwitch::Show(bool follow) {
    eng::GameObject* other = followCamera.get();
    if (!other) {
        // With no follow camera `shown_` stays false and Update calls Show every frame, so the
        // flag limits the warning to one.
        if (follow && !warnedNoFollow_) {
            engine().log().Warning("ChaseCameraSwitch on '" + gameObject().name() + "' has no followCamera");
            warnedNoFollow_ = true;
        }
        shown_ = false;
        return;
    }
    gameObject().SetTag(follow ? kUntagged : kMainCamera);
    other->SetTag(follow ? kMainCamera : kUntagged);
    shown_ = follow;
}

}  // namespace cameras
