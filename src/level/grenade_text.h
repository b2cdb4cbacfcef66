// GrenadeText: the HUD's grenade count, rewritten every frame from the
// grenade weapon of the shooter package.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/packages/shooter/grenade_weapon.h"
#include "platform/services/ui/text.h"

namespace level {

class GrenadeText : public eng::Component {
public:
    eng::Ref<eng::Text> grenade;
    eng::Ref<shooter::GrenadeWeapon> grenadeText;

    static void Describe(eng::TypeBuilder<GrenadeText>& t);
    void Update() override;
};

}  // namespace level
