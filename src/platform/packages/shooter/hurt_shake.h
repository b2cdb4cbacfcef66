// HurtShake: a short shake of the view when the player is hurt, on the
// player object beside the FpsPlayer. Each new damage (FpsPlayer's
// `damageTaken` rising) shakes the view for `shakeSeconds`, by up to
// `shakeDegrees` for a bite of `fullShakeDamage` or more, less for less. The
// shake goes through MouseLook's recoil, so it settles by itself and never
// moves where the player was looking.
#pragma once

#include <cstdint>

#include "platform/engine/engine.h"

namespace shooter {

class HurtShake : public eng::Component {
public:
    float shakeDegrees = 1.5f;
    float shakeSeconds = 0.3f;
    float fullShakeDamage = 25;  // hit points for the full shake

    // Run-time state.
    float shakeEndTime = -1;
    float strength = 0;  // 0..1 of the shake under way
    int32_t shakes = 0;

    static void Describe(eng::TypeBuilder<HurtShake>& t);
    void Update() override;

private:
    float seenDamage_ = -1;
};

}  // namespace shooter
