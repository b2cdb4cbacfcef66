#include "platform/packages/shooter/third_person_body.h"

#include "platform/packages/shooter/kind_access.h"
#include "platform/packages/shooter/mouse_look.h"

namespace shooter {

void ThirdPersonBody::Describe(eng::TypeBuilder<ThirdPersonBody>& t) {
    t.field("bodyObject", &ThirdPersonBody::bodyObject);
    t.state("shown", &ThirdPersonBody::shown);
    t.state("switchTime", &ThirdPersonBody::switchTime);
}

void ThirdPersonBody::Start() {
    if (eng::GameObject* cam = FindMainCamera(engine()))
        if (eng::Component* control = FindKindOn(*cam, "CameraControl")) {
            WriteField(*control, "bodyComponent", eng::SaveObjectRef(&gameObject()));
            if (bodyObject) WriteField(*control, "bodyObject", eng::SaveObjectRef(bodyObject.get()));
        }
    if (eng::GameObject* body = bodyObject.get()) body->SetActive(false);
}

bool ThirdPersonBody::thirdPersonView() const {
    if (eng::GameObject* cam = FindMainCamera(engine()))
        if (eng::Component* control = FindKindOn(*cam, "CameraControl"))
            if (auto active = ReadField(*control, "thirdPersonActive")) return *active == true;
    const MouseLook* look = gameObject().GetComponentInChildren<MouseLook>();
    return look && look->thirdPerson;
}

void ThirdPersonBody::LateUpdate() {
    const bool want = thirdPersonView();
    if (want == shown) return;
    shown = want;
    if (eng::GameObject* body = bodyObject.get()) body->SetActive(shown);
}

}  // namespace shooter
