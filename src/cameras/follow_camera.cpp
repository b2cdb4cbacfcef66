/*
 * Start measures the offset to the target once, and LateUpdate turns it by a smoothed yaw to place
 * the camera, then aims it at the target.
 */
#include "cameras/follow_camera.h"

namespace cameras {

void FollowCamera::Describe(eng::TypeBuilder<FollowCamera>& t) {
    t.field("target", &FollowCamera::target);
    t.field("damping", &FollowCamera::damping);
    t.state("offset", &FollowCamera::offset);
}

void FollowCamera::Start() {
    eng::GameObject* t = target.get();
    if (!t) {
        engine().log().Warning("FollowCamera on '" + gameObject().name() + "' has no target");
        return;
    }
    offset = t->transform().position() - transform().position();
    started_ = true;
}

void FollowCamera::LateUpdate() {
    eng::GameObject* t = target.get();
    // Without a target at start no offset was measured, so one assigned later is not followed.
    if (!t || !started_) return;
    eng::Transform& own = transform();
    const float dt = static_cast<float>(engine().time().deltaTime);
    // The yaw closes the fraction dt * damping of the gap: at 0.02 s and damping 1, a gap of 90
    // degrees shrinks by 1.8.
    const float yaw = eng::LerpAngle(own.eulerAngles().y, t->transform().eulerAngles().y, dt * damping);
    const eng::Vec3 at = t->transform().position();
    own.SetPosition(at - eng::Quat::Euler(0, yaw, 0) * offset);
    own.LookAt(at, eng::Vec3::Up());
}

}  // namespace cameras
