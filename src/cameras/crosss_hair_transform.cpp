#include "cameras/crosss_hair_transform.h"

#include "platform/packages/shooter/view_ray.h"
#include "platform/services/physics/physics_service.h"

namespace cameras {

void CrosssHairTransform::Start() {
    const eng::GameObject* main = engine().objects().FindWithTag("MainCamera");
    cam = main ? main->GetComponent<eng::Camera>() : nullptr;
    clips_ = gameObject().GetComponent<eng::ClipAnimation>();
    if (!cam)
        engine().log().Warning("CrosssHairTransform on '" + gameObject().name() + "': no camera tagged MainCamera");
    if (!clips_) engine().log().Warning("CrosssHairTransform on '" + gameObject().name() + "': no ClipAnimation");
}

void CrosssHairTransform::Update() {
    eng::Camera* c = cam.get();
    eng::ClipAnimation* clips = clips_.get();
    if (!c || !clips) return;
    // The viewport centre's ray: from the camera along its forward axis. The
    // camera sits inside its own rig's capsule, which would answer every ray
    // at distance 0, so the rig the camera belongs to is skipped.
    eng::Transform& view = c->transform();
    const auto hit =
        shooter::RaycastIgnoring(engine(), view.position(), view.forward(), kRange, &view.root().gameObject());
    if (!hit) return;
    clips->PlayClip(IsFlesh(*hit) ? "crosshair" : "crosshairout");
}

bool CrosssHairTransform::IsFlesh(const eng::RaycastHit& hit) {
    // A dinosaur's flesh is its bones' hit volumes, tagged "Flesh" under a
    // rigid body tagged "Enemy": the collider's own tag counts as well as
    // its body's, or the crosshair would never react to a dinosaur.
    const auto flesh = [](const eng::GameObject* o) { return o && o->tag() == "Flesh"; };
    return flesh(hit.object) || flesh(hit.rigidbodyObject);
}

}  // namespace cameras
