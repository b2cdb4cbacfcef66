/*
 * Swaps the player's body and the first-person gun models whenever the view changes. LateUpdate
 * asks thirdPersonView for the wanted view and compares it with `shown`, so the body and the gun
 * are touched only on the frame where the two differ.
 */
#include "platform/packages/shooter/third_person_body.h"

#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/mouse_look.h"
#include "platform/packages/shooter/player_camera_rig.h"

namespace shooter {

void ThirdPersonBody::Describe(eng::TypeBuilder<ThirdPersonBody>& t) {
    t.field("bodyObject", &ThirdPersonBody::bodyObject);
    t.field("constantLooking", &ThirdPersonBody::constantLooking);
    t.state("shown", &ThirdPersonBody::shown);
    t.state("switchTime", &ThirdPersonBody::switchTime);
}

void ThirdPersonBody::Start() {
    if (PlayerCameraRig* rig = FindPlayerCameraRig(engine())) rig->AttachBody(*this, bodyObject.get());
    // Matches `shown`, which begins false. LateUpdate acts only on a difference, so a body left
    // active here would stay visible in first person.
    if (eng::GameObject* body = bodyObject.get()) body->SetActive(false);
}

bool ThirdPersonBody::thirdPersonView() const {
    if (const PlayerCameraRig* rig = FindPlayerCameraRig(engine())) return rig->isThirdPersonView();
    const MouseLook* look = gameObject().GetComponentInChildren<MouseLook>();
    return look && look->thirdPerson;
}

void ThirdPersonBody::LateUpdate() {
    if (PlayerCameraRig* rig = FindPlayerCameraRig(engine())) rig->SetConstantLooking(constantLooking);
    const bool want = thirdPersonView();
    if (want == shown) return;
    shown = want;
    if (eng::GameObject* body = bodyObject.get()) body->SetActive(shown);
    ShowGun(!shown);
}

void ThirdPersonBody::ShowGun(bool show) {
    const FpsPlayer* player = GetComponent<FpsPlayer>();
    const eng::GameObject* weapons = player ? player->weaponObj.get() : nullptr;
    if (!weapons) return;
    gunModels_.clear();
    // Models on inactive objects get the flag too, so a gun that is activated later in the same
    // view already has the right visibility.
    weapons->GetComponentsInChildren(gunModels_, /*includeInactive=*/true);
    for (eng::Model* m : gunModels_) m->SetEnabled(show);
}

}  // namespace shooter
