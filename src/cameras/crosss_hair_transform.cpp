#include "cameras/crosss_hair_transform.h"

#include "platform/services/physics/physics_service.h"

namespace cameras {

void CrosssHairTransform::Start() {
    const eng::GameObject* main = engine().FindWithTag("MainCamera");
    cam = main ? main->GetComponent<eng::Camera>() : nullptr;
    clips_ = gameObject().GetComponent<eng::ClipAnimation>();
    if (!cam) engine().log().Warning("CrosssHairTransform on '" + gameObject().name() + "': no camera tagged MainCamera");
    if (!clips_) engine().log().Warning("CrosssHairTransform on '" + gameObject().name() + "': no ClipAnimation");
}

void CrosssHairTransform::Update() {
    eng::Camera* c = cam.get();
    eng::ClipAnimation* clips = clips_.get();
    if (!c || !clips) return;
    // The viewport centre's ray: from the camera along its forward axis.
    const eng::Transform& view = c->transform();
    const auto hit = eng::Physics::Raycast(engine(), view.position(), view.forward(), kRange);
    if (!hit) return;
    const eng::GameObject* hitObject = hit->rigidbodyObject ? hit->rigidbodyObject : hit->object;
    const bool flesh = hitObject && hitObject->tag() == "Flesh";
    clips->PlayClip(flesh ? "crosshair" : "crosshairout");
}

}  // namespace cameras
