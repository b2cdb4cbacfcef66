/*
 * Throws grenades from the view and flies each one until its fuse runs out. Throw copies the
 * weapon's settings into a new grenade object, so later changes to the weapon do not affect
 * grenades already in the air. The grenade moves itself by ray casts each frame, then deals damage
 * that fades with distance and destroys its own object.
 */
#include "platform/packages/shooter/grenade_weapon.h"

#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/hit_delivery.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/packages/shooter/view_ray.h"

namespace shooter {

void GrenadeWeapon::Describe(eng::TypeBuilder<GrenadeWeapon>& t) {
    t.field("ammo", &GrenadeWeapon::ammo);
    t.field("throwSpeed", &GrenadeWeapon::throwSpeed);
    t.field("throwLift", &GrenadeWeapon::throwLift);
    t.field("throwInterval", &GrenadeWeapon::throwInterval);
    t.field("fuseTime", &GrenadeWeapon::fuseTime);
    t.field("blastRadius", &GrenadeWeapon::blastRadius);
    t.field("damage", &GrenadeWeapon::damage);
    t.field("playerDamageFactor", &GrenadeWeapon::playerDamageFactor);
    t.state("lastThrowTime", &GrenadeWeapon::lastThrowTime);
    t.state("thrownCount", &GrenadeWeapon::thrownCount);
    t.op("Throw", &GrenadeWeapon::Throw);
}

bool GrenadeWeapon::Throw() {
    const float now = static_cast<float>(engine().time().time);
    // A negative lastThrowTime means nothing was thrown yet and skips the interval. A refused
    // throw costs no ammo.
    if (ammo <= 0 || (lastThrowTime >= 0 && now < lastThrowTime + throwInterval)) return false;
    --ammo;
    ++thrownCount;
    lastThrowTime = now;

    const ViewRay ray = ViewRayOf(engine(), transform());
    FpsPlayer* player = gameObject().GetComponentInParent<FpsPlayer>();
    eng::GameObject& obj = engine().objects().Create("Grenade");
    // Start just in front of the view so it clears the player's own capsule.
    obj.transform().SetPosition(ray.origin + ray.direction * 0.6f);
    ThrownGrenade& g = obj.AddComponent<ThrownGrenade>();
    // The lift is added straight up whatever the aim, so a level throw still starts in an arc.
    g.velocity = ray.direction * throwSpeed + eng::Vec3::Up() * throwLift;
    g.burstTime = now + fuseTime;
    g.blastRadius = blastRadius;
    g.damage = damage;
    g.playerDamageFactor = playerDamageFactor;
    g.thrower = player ? &player->gameObject() : nullptr;
    return true;
}

void ThrownGrenade::Describe(eng::TypeBuilder<ThrownGrenade>& t) {
    t.field("velocity", &ThrownGrenade::velocity);
    t.field("gravity", &ThrownGrenade::gravity);
    t.field("burstTime", &ThrownGrenade::burstTime);
    t.field("blastRadius", &ThrownGrenade::blastRadius);
    t.field("damage", &ThrownGrenade::damage);
    t.field("playerDamageFactor", &ThrownGrenade::playerDamageFactor);
    t.field("thrower", &ThrownGrenade::thrower);
    t.state("burst", &ThrownGrenade::burst);
    t.state("targetsHit", &ThrownGrenade::targetsHit);
    t.op("Burst", &ThrownGrenade::Burst);
}

void ThrownGrenade::Update() {
    if (burst) return;
    const float dt = static_cast<float>(engine().time().deltaTime);
    // Tested before the dt check and the flight, so a grenade that is due bursts where the last
    // frame left it.
    if (engine().time().time >= burstTime) {
        Burst();
        return;
    }
    if (dt <= 0) return;
    velocity.y -= gravity * dt;
    eng::Transform& t = transform();
    const eng::Vec3 from = t.position();
    const eng::Vec3 step = velocity * dt;
    const float len = eng::Length(step);
    if (len <= 0) return;
    // Casting along the whole step keeps a fast grenade from passing through a thin wall: at 20
    // units/s and a dt of 0.05 it covers 1 unit in a frame.
    if (auto hit = RaycastIgnoring(engine(), from, step / len, len + 0.05f, thrower.get())) {
        // Bounce off with most of the speed gone, keeping clear of the surface.
        const eng::Vec3 n = hit->normal;
        // Mirrors the velocity at the surface and keeps 35% of it: (4, -10, 0) on a flat floor
        // becomes (1.4, 3.5, 0). The rest of this frame's step is dropped.
        velocity = (velocity - n * (2 * eng::Dot(velocity, n))) * 0.35f;
        t.SetPosition(hit->point + n * 0.05f);
        return;
    }
    t.SetPosition(from + step);
}

void ThrownGrenade::Burst() {
    if (burst) return;
    // Set before any damage is dealt, so a second call cannot deal it again.
    burst = true;
    const eng::Vec3 centre = transform().position();
    auto falloff = [&](eng::Vec3 p) {
        const float d = eng::Distance(p, centre);
        // Falls from 1 at the centre to 0 at the edge, with -1 marking out of reach: at a radius
        // of 5, a distance of 2 gives 0.6.
        return d > blastRadius ? -1.0f : 1.0f - d / blastRadius;
    };
    HitBatch batch(thrower.get());
    std::vector<eng::GameObject*> enemies;
    engine().objects().FindAllWithTag("Enemy", enemies);
    for (eng::GameObject* e : enemies) {
        const float f = falloff(e->transform().position());
        if (f >= 0) batch.AddObject(*e, centre, eng::Normalize(e->transform().position() - centre), damage * f);
    }
    // Picks up damageable objects that do not carry the enemy tag.
    for (CharacterDamage* cd : engine().objects().FindAll<CharacterDamage>()) {
        eng::GameObject& o = cd->gameObject();
        if (o.CompareTag("Enemy")) continue;  // already in the batch
        const float f = falloff(o.transform().position());
        if (f >= 0) batch.AddObject(o, centre, eng::Normalize(o.transform().position() - centre), damage * f);
    }
    targetsHit = batch.Deliver();
    if (eng::GameObject* p = engine().objects().FindWithTag("Player"))
        if (FpsPlayer* fp = p->GetComponent<FpsPlayer>()) {
            const float f = falloff(p->transform().position());
            // The player is hurt outside the batch, so targetsHit does not count them, and without
            // a source position.
            if (f > 0) fp->ApplyDamage(damage * f * playerDamageFactor);
        }
    engine().objects().Destroy(gameObject());
}

}  // namespace shooter
