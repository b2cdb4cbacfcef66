#include "creatures/look_atdino.h"

#include "level/health_find.h"
#include "platform/engine/engine.h"
#include "platform/packages/shooter/view_ray.h"

namespace creatures {

void lookAtdino::Describe(eng::TypeBuilder<lookAtdino>& t) {
    t.field("damageComponent", &lookAtdino::damageComponent);
    t.field("health", &lookAtdino::health);
    t.field("divide", &lookAtdino::divide);
    t.field("cam", &lookAtdino::cam);
    t.field("hitp", &lookAtdino::hitp);
}

void lookAtdino::Start() {
    damageComponent = eng::Ref<shooter::CharacterDamage>(GetComponent<shooter::CharacterDamage>());
    const level::bloodFind* bar = engine().objects().FindFirst<level::bloodFind>();
    health = eng::Ref<eng::Image>(bar ? bar->gameObject().GetComponent<eng::Image>() : nullptr);
    const eng::GameObject* camera = engine().objects().FindWithTag("MainCamera");
    cam = eng::Ref<eng::Camera>(camera ? camera->GetComponent<eng::Camera>() : nullptr);
    if (const shooter::CharacterDamage* d = damageComponent.get()) divide = d->hitPoints;
    if (!cam || !health)
        engine().log().Warning("lookAtdino on '" + gameObject().name() +
                               "': no MainCamera or no bloodFind image; the health bar cannot work");
}

void lookAtdino::Update() {
    eng::Camera* view = cam.get();
    eng::Image* bar = health.get();
    if (!view || !bar) return;
    const eng::Transform& eye = view->transform();
    // The player's own rig (the camera's root) is not in the way of its view.
    auto hit = shooter::RaycastIgnoring(engine(), eye.position(), eye.forward(), kRayLength,
                                        &view->transform().root().gameObject());
    if (!hit || !hit->object) return;  // sky: the bar keeps its last state
    if (hit->object->CompareTag("Flesh")) {
        bar->gameObject().SetActive(true);
        const shooter::CharacterDamage* d = damageComponent.get();
        // A creature that started with no hit points shows an empty bar
        // rather than dividing by zero.
        bar->SetFillAmount(d && divide > 0 ? d->hitPoints / divide : 0.0f);
    } else {
        bar->gameObject().SetActive(false);
    }
}

}  // namespace creatures
