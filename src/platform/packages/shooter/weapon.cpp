/*
 * Runs one gun, thrown weapon or melee weapon from trigger to counted hit. TriggerUpdate turns
 * input into Fire, which checks the timers and ammunition, then throws, casts its rays at once or
 * starts a swing. Tick finishes what takes time, the reload and the delayed strike, so it has to
 * be called regularly. Rays and strikes both gather their hits in a HitBatch, record their paths
 * in `lastRays_` and end in CountHits, which keeps the hit, head and kill counts.
 */
#include "platform/packages/shooter/weapon.h"

#include <algorithm>
#include <cmath>

#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/grenade_weapon.h"
#include "platform/packages/shooter/hit_delivery.h"
#include "platform/packages/shooter/mouse_look.h"
#include "platform/packages/shooter/view_ray.h"
#include "platform/packages/shooter/weapons_manager.h"

namespace shooter {

void Weapon::Describe(eng::TypeBuilder<Weapon>& t) {
    t.field("displayName", &Weapon::displayName);
    t.field("carried", &Weapon::carried);
    t.field("damage", &Weapon::damage);
    t.field("range", &Weapon::range);
    t.field("fireInterval", &Weapon::fireInterval);
    t.field("magazineSize", &Weapon::magazineSize);
    t.field("ammoInMagazine", &Weapon::ammoInMagazine);
    t.field("reserveAmmo", &Weapon::reserveAmmo);
    t.field("reloadTime", &Weapon::reloadTime);
    t.field("readyTime", &Weapon::readyTime);
    t.field("pellets", &Weapon::pellets);
    t.field("spreadDegrees", &Weapon::spreadDegrees);
    t.field("automatic", &Weapon::automatic);
    t.field("recoil", &Weapon::recoil);
    t.field("silentShots", &Weapon::silentShots);
    t.field("canZoom", &Weapon::canZoom);
    t.field("firstPersonZoom", &Weapon::firstPersonZoom);
    t.field("zoomFieldOfView", &Weapon::zoomFieldOfView);
    t.field("melee", &Weapon::melee);
    t.field("meleeSwingDelay", &Weapon::meleeSwingDelay);
    t.field("headDamageFactor", &Weapon::headDamageFactor);
    t.state("shotStartTime", &Weapon::shotStartTime);
    t.state("releaseTime", &Weapon::releaseTime);
    t.state("nextShotTime", &Weapon::nextShotTime);
    t.state("reloading", &Weapon::reloading);
    t.state("reloadEndTime", &Weapon::reloadEndTime);
    t.state("swinging", &Weapon::swinging);
    t.state("shotsFired", &Weapon::shotsFired);
    t.state("hitsLanded", &Weapon::hitsLanded);
    t.state("headHits", &Weapon::headHits);
    t.state("lastHitTime", &Weapon::lastHitTime);
    t.state("kills", &Weapon::kills);
    t.state("lastKillTime", &Weapon::lastKillTime);
    t.op("Fire", &Weapon::Fire);
    t.op("Reload", &Weapon::Reload);
    t.op("Resupply", &Weapon::Resupply);
}

// Remembers the starting ammunition as the level Resupply fills up to, so it must run before the
// first shot.
void Weapon::Awake() {
    fullMagazine_ = ammoInMagazine;
    fullReserve_ = reserveAmmo;
}

void Weapon::Resupply() {
    if (magazineSize <= 0 || fullMagazine_ < 0) return;  // no magazine: nothing runs out
    // Taking the larger value means a resupply never removes ammunition: with a starting reserve
    // of 90, 20 rises to 90 but 120 stays 120.
    ammoInMagazine = std::max(ammoInMagazine, fullMagazine_);
    reserveAmmo = std::max(reserveAmmo, fullReserve_);
}

eng::GameObject* Weapon::playerObject() const {
    FpsPlayer* p = gameObject().GetComponentInParent<FpsPlayer>();
    return p ? &p->gameObject() : &transform().root().gameObject();
}

bool Weapon::Fire() {
    const float t = now();
    if (reloading || swinging || t < nextShotTime) return false;
    // This branch comes before the ammunition check and leaves the magazine alone. A refused throw
    // changes neither the timers nor the shot count.
    if (GrenadeWeapon* g = GetComponent<GrenadeWeapon>()) {
        if (!g->Throw()) return false;
        shotStartTime = t;
        nextShotTime = t + fireInterval;
        ++shotsFired;
        return true;
    }
    if (!hasAmmo()) {
        Reload();  // an empty gun reloads by itself when fired
        return false;
    }
    // A weapon with a magazine size of 0 has no count to lower.
    if (magazineSize > 0) --ammoInMagazine;
    shotStartTime = t;
    nextShotTime = t + fireInterval;
    ++shotsFired;
    if (melee) {
        swinging = true;
        strikeTime_ = t + meleeSwingDelay;
        // Without a delay the blow lands within this call instead of waiting for the next Tick.
        if (meleeSwingDelay <= 0) Strike();
    } else {
        FireRays();
    }
    // The second amount is random, up to 30% of the recoil either way: a recoil of 2 gives between
    // -0.6 and 0.6.
    if (recoil != 0)
        if (MouseLook* look = gameObject().GetComponentInParent<MouseLook>())
            look->AddRecoil(recoil, engine().random().Range(-recoil * 0.3f, recoil * 0.3f));
    return true;
}

void Weapon::FireRays() {
    eng::GameObject* player = playerObject();
    const ViewRay ray = ViewRayOf(engine(), transform());
    const eng::Quat aim = eng::Quat::LookRotation(ray.direction);
    // One batch takes the hits of all pellets, so a blast of eight pellets raises `hitsLanded` by
    // one at most.
    HitBatch batch(player, headDamageFactor);
    lastRays_.clear();
    const int rays = std::max(1, pellets);
    for (int i = 0; i < rays; ++i) {
        eng::Vec3 dir = ray.direction;
        if (spreadDegrees > 0) {
            // A uniform point in the cone's disc, turned into the aim frame.
            const float angle = engine().random().Range(0.0f, 2 * eng::kPi);
            // The square root keeps the spread even over the disc. With a spread of 4 degrees, a
            // random 0.25 gives 2 degrees, so a quarter of the pellets fall within half the
            // radius, which holds a quarter of the area. Without it they would crowd the centre.
            const float r = spreadDegrees * std::sqrt(engine().random().Value());
            dir = aim * (eng::Quat::Euler(r * std::sin(angle), r * std::cos(angle), 0) * eng::Vec3::Forward());
        }
        const auto hit = RaycastIgnoring(engine(), ray.origin, dir, range, player);
        if (hit) {
            batch.Add(*hit, damage);
            ShowHitEffect(*hit);
        }
        Trace(ray.origin, dir, range, hit ? &*hit : nullptr);
    }
    CountHits(batch);
}

void Weapon::Trace(eng::Vec3 from, eng::Vec3 dir, float length, const eng::RaycastHit* hit) {
    ShotRay r;
    r.from = from;
    // A miss still records a full path, ending at the weapon's range with the normal facing back
    // along the ray; its null object tells it from a hit.
    r.to = hit ? hit->point : from + dir * length;
    r.normal = hit ? hit->normal : -dir;
    r.object = hit ? hit->object : nullptr;
    r.body = hit ? hit->rigidbodyObject : nullptr;
    lastRays_.push_back(r);
}

void Weapon::CountHits(HitBatch& batch) {
    // The head and kill results are read only after delivery. A delivery of 0 leaves every count
    // and time as it was.
    if (batch.Deliver() == 0) return;
    ++hitsLanded;
    if (batch.deliveredHeadHit()) ++headHits;
    lastHitTime = now();
    if (batch.deliveredKill()) {
        ++kills;
        lastKillTime = lastHitTime;
    }
}

void Weapon::Strike() {
    swinging = false;
    eng::GameObject* player = playerObject();
    // The view is read when the blow lands, not when the swing began, so turning during the delay
    // moves the strike.
    const ViewRay ray = ViewRayOf(engine(), transform());
    HitBatch batch(player, headDamageFactor);
    lastRays_.clear();
    const auto hit = RaycastIgnoring(engine(), ray.origin, ray.direction, range, player);
    if (hit) {
        batch.Add(*hit, damage);
        ShowHitEffect(*hit);
    }
    Trace(ray.origin, ray.direction, range, hit ? &*hit : nullptr);
    CountHits(batch);
}

void Weapon::ShowHitEffect(const eng::RaycastHit& hit) {
    if (WeaponsManager* manager = gameObject().GetComponentInParent<WeaponsManager>()) manager->ShowHitEffect(hit);
}

bool Weapon::Reload() {
    if (reloading || magazineSize <= 0 || ammoInMagazine >= magazineSize || reserveAmmo <= 0) return false;
    reloading = true;
    reloadEndTime = now() + reloadTime;
    return true;
}

// Nothing is lost by cancelling, because rounds move from the reserve only when Tick completes the
// reload.
void Weapon::CancelReload() { reloading = false; }

void Weapon::TriggerUpdate(bool held, bool pressed) {
    // Stamps the release once, on the change from held to not held.
    if (triggerHeld_ && !held) releaseTime = now();
    triggerHeld_ = held;
    // A single-shot gun fires only on the press. An automatic one tries on every call while held,
    // and `nextShotTime` sets its pace.
    if (pressed || (held && automatic)) Fire();
}

void Weapon::Tick() {
    const float t = now();
    if (reloading && t >= reloadEndTime) {
        // Takes what fits or what is left, whichever is less: with 12 of 30 loaded, a reserve of
        // 40 gives 18, a reserve of 10 gives 10 and leaves 22 loaded.
        const int32_t take = std::min(magazineSize - ammoInMagazine, reserveAmmo);
        ammoInMagazine += take;
        reserveAmmo -= take;
        reloading = false;
    }
    if (swinging && t >= strikeTime_) Strike();
}

}  // namespace shooter
