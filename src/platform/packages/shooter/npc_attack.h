// NpcAttack: an NPC's weapon. Fire() aims at the NPC controller's aim point
// (NpcTargetHolder::AimPoint) from the NPC's eye and fires one hit-scan shot,
// or, with `melee`, strikes what is within `meleeRange`; it keeps its own
// fire interval and magazine, and lets a call pass while reloading or while
// the last shot is within `fireInterval`. A shot that reaches the player
// takes `damage` from the player's FpsPlayer; anything else is hit through
// the package's hit delivery (CharacterDamage, WeaponHitReceiver), with the
// NPC as the attacker so that a hurt NPC can turn against it. Each shot is
// reported in `lastFireTime` (what listeners hear) and plays `fireSound`.
#pragma once

#include "platform/engine/engine.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/packages/shooter/hit_delivery.h"

namespace shooter {

class NpcAttack : public eng::Component {
public:
    float damage = 8;
    float range = 80;            // units
    float fireInterval = 0.25f;  // least seconds between two shots
    int32_t magazineSize = 30;   // 0: never reloads
    float reloadTime = 2;        // seconds
    float spreadDegrees = 2;     // cone half-angle of a shot
    bool melee = false;
    float meleeRange = 2;  // units
    eng::AudioClipRef fireSound{"gunshot"};
    float fireVolume = 0.8f;

    int32_t ammoInMagazine = 30;
    bool reloading = false;
    float reloadEndTime = 0;   // game time
    float lastFireTime = -16;  // game time of the last shot or strike
    int32_t shotsFired = 0;
    int32_t hitsLanded = 0;
    eng::ObjectRef lastHitObject;

    static void Describe(eng::TypeBuilder<NpcAttack>& t);
    void Awake() override;

    // One shot or strike, when the interval and the magazine allow it.
    void Fire();

private:
    eng::Ref<eng::AudioSource> audio_;
    HitBatch batch_{nullptr};  // reused: shots should not allocate
};

}  // namespace shooter
