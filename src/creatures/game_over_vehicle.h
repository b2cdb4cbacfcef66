// GameOverVehicle: on the drivable vehicle. A deer the vehicle runs into dies
// on its next frame (its hit state is set past dead), and pays its reward
// once as any dead deer does; anything else it touches, dinosaurs included,
// is left alone. Needs a collider on the vehicle that reports contacts (a
// dynamic body, as a driven vehicle is).
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace creatures {

class GameOverVehicle : public eng::Component {
public:
    static constexpr int kRunOverHitState = 4;

    static void Describe(eng::TypeBuilder<GameOverVehicle>&) {}
    void OnCollisionEnter(const eng::Collision& collision) override;
};

}  // namespace creatures
