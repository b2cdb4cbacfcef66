/*
 * Watches the player's running damage total and turns each rise into random recoil kicks that fade
 * out over the shake. Update compares the total with the one it saw last, sets the strength and
 * end time, then feeds MouseLook through AddRecoil each frame.
 */
#include "platform/packages/shooter/hurt_shake.h"

#include <algorithm>

#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/mouse_look.h"

namespace shooter {

void HurtShake::Describe(eng::TypeBuilder<HurtShake>& t) {
    t.field("shakeDegrees", &HurtShake::shakeDegrees);
    t.field("shakeSeconds", &HurtShake::shakeSeconds);
    t.field("fullShakeDamage", &HurtShake::fullShakeDamage);
    t.state("shakeEndTime", &HurtShake::shakeEndTime);
    t.state("strength", &HurtShake::strength);
    t.state("shakes", &HurtShake::shakes);
}

void HurtShake::Update() {
    const FpsPlayer* player = GetComponent<FpsPlayer>();
    if (!player) return;
    const float now = static_cast<float>(engine().time().time);
    // The first update only takes the total as its baseline, so earlier damage causes no shake.
    if (seenDamage_ < 0) seenDamage_ = player->damageTaken;
    if (player->damageTaken > seenDamage_) {
        const float bite = player->damageTaken - seenDamage_;
        // A small bite during a strong shake restarts the time but keeps the greater strength.
        strength = std::max(strength, eng::Clamp01(fullShakeDamage > 0 ? bite / fullShakeDamage : 1.0f));
        shakeEndTime = now + shakeSeconds;
        ++shakes;
    }
    seenDamage_ = player->damageTaken;
    if (now > shakeEndTime || engine().time().deltaTime <= 0) {
        strength = 0;
        return;
    }
    MouseLook* look = gameObject().GetComponentInChildren<MouseLook>();
    if (!look) return;
    // Jolts that die away over the shake; the recoil's own recovery settles each.
    const float left = shakeSeconds > 0 ? eng::Clamp01((shakeEndTime - now) / shakeSeconds) : 0;
    // Halfway through a shake of strength 0.5, the limit is 1.5 * 0.5 * 0.5 = 0.375 degrees.
    const float a = shakeDegrees * strength * left;
    look->AddRecoil(engine().random().Range(-a, a), engine().random().Range(-a, a));
}

}  // namespace shooter
