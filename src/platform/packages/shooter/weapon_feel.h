// WeaponFeel: how one gun looks and sounds when it fires, beside its Weapon
// on the gun's object. The ShotFeedback on the weapon object reads the feel
// of the gun in hand: its gunshot and shell sounds, where its muzzle is (the
// flash and the tracers start there), how hard it kicks, whether it draws
// tracers (automatic guns), where it sits while aiming down the sights, and
// whether aiming shows the scope instead of the gun.
#pragma once

#include "platform/engine/engine.h"
#include "platform/services/audio/audio_clip_ref.h"

namespace shooter {

class WeaponFeel : public eng::Component {
public:
    eng::AudioClipRef shotSound;             // one per shot
    eng::AudioClipRef shellSound;            // the spent case landing, a moment after the shot
    float shotVolume = 0.9f;                 // 0..1
    eng::Vec3 muzzle{0, 0.05f, 0.5f};        // the muzzle, in the gun object's own frame
    float flashSize = 1;                     // scales the flash picture and its light
    float kickBack = 0.04f;                  // units the gun jumps back per shot
    float kickPitch = 4;                     // degrees the muzzle jumps up per shot
    bool tracers = false;                    // draws a tracer for each shot
    eng::Vec3 aimPosition{0, -0.1f, 0.45f};  // camera-frame place of the gun object while aimed
    bool scope = false;                      // aiming shows the scope overlay and hides the gun

    static void Describe(eng::TypeBuilder<WeaponFeel>& t);
};

}  // namespace shooter
