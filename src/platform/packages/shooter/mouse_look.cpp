/*
 * Keeps the view as two angles plus a separate recoil offset and builds the rotations of the
 * player body and the camera pivot from them each frame. Start and OnEnable take the heading from
 * the parent; Update adds the look input, settles the recoil and writes the rotations. The frame's
 * look deltas stay in public fields for other components, such as GunSway, to read.
 */
#include "platform/packages/shooter/mouse_look.h"

#include <cmath>

#include "platform/packages/shooter/fps_input.h"
#include "platform/packages/shooter/fps_player.h"

namespace shooter {

void MouseLook::Describe(eng::TypeBuilder<MouseLook>& t) {
    t.field("sensitivityX", &MouseLook::sensitivityX);
    t.field("sensitivityY", &MouseLook::sensitivityY);
    t.field("minimumY", &MouseLook::minimumY);
    t.field("maximumY", &MouseLook::maximumY);
    t.field("recoilRecovery", &MouseLook::recoilRecovery);
    t.state("horizontal", &MouseLook::horizontal);
    t.state("vertical", &MouseLook::vertical);
    t.state("horizontalDelta", &MouseLook::horizontalDelta);
    t.state("verticalDelta", &MouseLook::verticalDelta);
    t.state("recoilX", &MouseLook::recoilX);
    t.state("recoilY", &MouseLook::recoilY);
    t.state("horizontalRotation", &MouseLook::horizontalRotation);
    t.state("verticalRotation", &MouseLook::verticalRotation);
    t.state("baseRotation", &MouseLook::baseRotation);
    t.state("thirdPerson", &MouseLook::thirdPerson);
    t.state("idleOrbit", &MouseLook::idleOrbit);
    t.state("playerMovedTime", &MouseLook::playerMovedTime);
    t.op("AddRecoil", &MouseLook::AddRecoil);
}

void MouseLook::Start() {
    if (eng::Transform* parent = transform().parent()) {
        input_ = parent->gameObject().GetComponent<FpsInput>();
        horizontal = parent->eulerAngles().y;
    }
    // Brings the heading to the signed range: 350 becomes -10.
    if (horizontal > 180) horizontal -= 360;
    started_ = true;
}

void MouseLook::OnEnable() {
    if (!started_) return;  // Start reads the heading
    if (eng::Transform* parent = transform().parent()) {
        horizontal = parent->eulerAngles().y;
        if (horizontal > 180) horizontal -= 360;
    }
}

void MouseLook::Update() {
    const float dt = static_cast<float>(engine().time().deltaTime);
    if (dt <= 0) return;
    eng::Transform* parent = transform().parent();
    const FpsPlayer* player = parent ? parent->gameObject().GetComponent<FpsPlayer>() : nullptr;
    horizontalDelta = verticalDelta = 0;
    // A dead player gives no look input, but the recoil still settles and the rotations are still
    // written below.
    if (FpsInput* in = input_.get(); in && !(player && player->dead)) {
        const FpsInput::State& s = in->Sample();
        horizontalDelta = s.lookX * sensitivityX;
        verticalDelta = s.lookY * sensitivityY;
    }
    if (horizontalDelta != 0 || verticalDelta != 0) playerMovedTime = static_cast<float>(engine().time().time);
    // fmod keeps the sign, so 350 + 20 gives 10 and -350 - 20 gives -10.
    horizontal = std::fmod(horizontal + horizontalDelta, 360.0f);
    vertical = eng::Clamp(vertical + verticalDelta, minimumY, maximumY);

    // The share is capped at 1, so a long frame brings the recoil to zero and not past it.
    const float settle = eng::Clamp01(recoilRecovery * dt);
    recoilX -= recoilX * settle;
    recoilY -= recoilY * settle;

    horizontalRotation = eng::Quat::Euler(0, horizontal + recoilX, 0);
    // Recoil is added to a copy, so the aim returns to `vertical` as it settles. The second clamp
    // holds the kicked view within the limits: 78 + 5 gives 80.
    const float pitch = eng::Clamp(vertical + recoilY, minimumY, maximumY);
    verticalRotation = eng::Quat::Euler(-pitch, 0, 0);
    // The body turns before the pivot is set: the pivot is its child, and turning the body
    // afterwards would carry the pivot along.
    if (parent && !idleOrbit) parent->SetRotation(baseRotation * horizontalRotation);
    if (!thirdPerson) transform().SetRotation(baseRotation * horizontalRotation * verticalRotation);
}

void MouseLook::AddRecoil(float up, float side) {
    recoilY += up;
    recoilX += side;
}

}  // namespace shooter
