// FollowCamera: trails `target` at the offset it had when the component
// started, turning with the target's heading at `damping` per second, and
// always looks at it. Runs in the late pass, after the target moved.
//
// The offset is taken in world axes and turned by the absolute smoothed yaw,
// so the arrangement holds still only when the camera starts straight behind
// the target along world +Z; placed at another bearing it keeps circling.
// Used as the vehicle's alternative chase camera.
#pragma once

#include "platform/engine/engine.h"

namespace cameras {

class FollowCamera : public eng::Component {
public:
    eng::ObjectRef target;  // the object followed
    float damping = 1;      // heading smoothing rate per second
    eng::Vec3 offset;       // target position minus own position at start

    static void Describe(eng::TypeBuilder<FollowCamera>& t);
    void Start() override;
    void LateUpdate() override;

private:
    bool started_ = false;  // an offset was taken (the target existed at start)
};

}  // namespace cameras
