#include "platform/packages/shooter/player_camera_rig.h"

namespace shooter {

eng::GameObject* FindMainCamera(const eng::Engine& engine) { return engine.objects().FindWithTag("MainCamera"); }

PlayerCameraRig* FindPlayerCameraRig(const eng::Engine& engine) {
    eng::GameObject* cam = FindMainCamera(engine);
    if (!cam) return nullptr;
    PlayerCameraRig* rig = cam->GetComponent<PlayerCameraRig>();
    // A disabled camera places nothing; the rig falls back to its own placement.
    const auto* asComponent = dynamic_cast<const eng::Component*>(rig);
    return asComponent && asComponent->enabled() ? rig : nullptr;
}

}  // namespace shooter
