// lookAtdino: on a creature that carries the shooter package's
// CharacterDamage. While the view's centre ray (from the main camera, up to
// 1000 units) is on an object tagged "Flesh", shows the health bar (the image
// on the bloodFind object) filled to this creature's hit points over its
// starting hit points; on anything else the bar is hidden, and a ray into the
// sky leaves it as it was. Every such creature writes the same bar each
// frame, so with several the last one to run decides what it shows.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/camera.h"
#include "platform/engine/type_registry.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/services/ui/image.h"

namespace creatures {

class lookAtdino : public eng::Component {
public:
    eng::Ref<shooter::CharacterDamage> damageComponent;
    eng::Ref<eng::Image> health;
    float divide = 0;  // hit points at start: a full bar
    eng::Ref<eng::Camera> cam;
    float hitp = 0;  // not read

    static constexpr float kRayLength = 1000;

    static void Describe(eng::TypeBuilder<lookAtdino>& t);

    void Start() override;
    void Update() override;
};

}  // namespace creatures
