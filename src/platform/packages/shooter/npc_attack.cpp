/*
 * Fires an NPC's weapon on request: Fire checks reload, interval and magazine, aims from the eye,
 * casts one ray and applies the damage. There is no Update, so time is only looked at when Fire is
 * called, and a caller keeps calling it to go on shooting. Players are hurt directly through
 * FpsPlayer, while other objects go through the reused hit batch.
 */
#include "platform/packages/shooter/npc_attack.h"

#include <cmath>

#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/npc_controller.h"
#include "platform/packages/shooter/view_ray.h"

namespace shooter {

void NpcAttack::Describe(eng::TypeBuilder<NpcAttack>& t) {
    t.field("damage", &NpcAttack::damage);
    t.field("range", &NpcAttack::range);
    t.field("fireInterval", &NpcAttack::fireInterval);
    t.field("magazineSize", &NpcAttack::magazineSize);
    t.field("reloadTime", &NpcAttack::reloadTime);
    t.field("spreadDegrees", &NpcAttack::spreadDegrees);
    t.field("melee", &NpcAttack::melee);
    t.field("meleeRange", &NpcAttack::meleeRange);
    t.field("fireSound", &NpcAttack::fireSound);
    t.field("fireVolume", &NpcAttack::fireVolume);
    t.state("ammoInMagazine", &NpcAttack::ammoInMagazine);
    t.state("reloading", &NpcAttack::reloading);
    t.state("reloadEndTime", &NpcAttack::reloadEndTime);
    t.state("lastFireTime", &NpcAttack::lastFireTime);
    t.state("shotsFired", &NpcAttack::shotsFired);
    t.state("hitsLanded", &NpcAttack::hitsLanded);
    t.state("lastHitObject", &NpcAttack::lastHitObject);
    t.op("Fire", &NpcAttack::Fire);
}

void NpcAttack::Awake() {
    ammoInMagazine = magazineSize;
    // The batch is rebuilt here because the member starts with a null shooter; delivered hits then
    // name this NPC as the attacker.
    batch_ = HitBatch(&gameObject());
    batch_.Reserve(4);  // a shot reaches one target, a melee strike a few
}

void NpcAttack::Fire() {
    const float now = static_cast<float>(engine().time().time);
    // A reload ends on the first call at or after its end time, and that same call may go on to
    // fire.
    if (reloading) {
        if (now < reloadEndTime) return;
        reloading = false;
        ammoInMagazine = magazineSize;
    }
    if (now < lastFireTime + fireInterval) return;
    // The call that finds the magazine empty starts the reload and fires nothing. A magazine size
    // of 0 skips this check and the count below.
    if (magazineSize > 0 && ammoInMagazine <= 0) {
        reloading = true;
        reloadEndTime = now + reloadTime;
        return;
    }

    const NpcController* npc = GetComponent<NpcController>();
    const eng::Vec3 eye = transform().position() + eng::Vec3::Up() * (npc ? npc->EyeHeight() : 1.5f);
    const eng::Vec3 aim = npc ? npc->AimPoint() : eye + transform().forward();
    eng::Vec3 dir = aim - eye;
    // An aim point on top of the eye gives no direction to normalise, so the NPC's facing is used.
    if (eng::LengthSquared(dir) < 1e-8f) dir = transform().forward();
    dir = eng::Normalize(dir);
    if (spreadDegrees > 0 && !melee) {
        eng::Random& rng = engine().random();
        const eng::Quat spread =
            eng::Quat::Euler(rng.Range(-spreadDegrees, spreadDegrees), rng.Range(-spreadDegrees, spreadDegrees), 0);
        // The random turn is applied to the forward axis first and then carried into the aim
        // direction, so the spread lies around the line of aim.
        dir = eng::Normalize(eng::Quat::LookRotation(dir) * (spread * eng::Vec3::Forward()));
    }

    // Set before the ray is cast, so a miss also uses up the interval and a round.
    lastFireTime = now;
    ++shotsFired;
    if (magazineSize > 0) --ammoInMagazine;
    if (!fireSound.empty()) {
        // The audio source is added at the first sound and reused for later ones.
        if (!audio_) {
            eng::AudioSource& src = gameObject().AddComponent<eng::AudioSource>();
            src.playOnAwake = false;
            src.spatialBlend = 1;
            src.maxDistance = 120;
            src.rolloff = eng::AudioRolloff::Linear;
            audio_ = &src;
        }
        if (eng::AudioSource* src = audio_.get()) src->PlayOneShot(fireSound, fireVolume);
    }

    // The NPC's own object is left out, since the ray starts at its eye.
    const auto hit = RaycastIgnoring(engine(), eye, dir, melee ? meleeRange : range, &gameObject());
    if (!hit || !hit->object) return;
    lastHitObject = hit->object;
    FpsPlayer* player = hit->object->GetComponent<FpsPlayer>();
    if (!player && hit->rigidbodyObject) player = hit->rigidbodyObject->GetComponent<FpsPlayer>();
    // The player may be on the struck object, its rigid body's object or a parent, so all three
    // are tried before the hit counts as something else.
    if (!player) player = hit->object->GetComponentInParent<FpsPlayer>();
    if (player) {
        player->ApplyDamage(damage);
        ++hitsLanded;
        return;
    }
    batch_.Add(*hit, damage);
    // Striking something without a receiver or damage component, such as a plain wall, sets
    // `lastHitObject` but does not count as landed.
    if (batch_.Deliver() > 0) ++hitsLanded;
}

}  // namespace shooter
