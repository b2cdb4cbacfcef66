// Weapon: one entry of the weapons manager's list, on its own child of the
// weapon object (only the current weapon's object is active). Guns fire
// hit-scan rays from the view (the main camera's position and forward)
// through the physics service; melee weapons strike along the same ray once
// their swing delay has passed; an entry whose object also carries a
// GrenadeWeapon throws a grenade instead.
//
// The WeaponsManager drives the current weapon every frame (Tick and
// TriggerUpdate), so a weapon needs no per-frame hook of its own and an
// inactive weapon keeps its state untouched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/physics/collision.h"

namespace shooter {

class HitBatch;

// One ray of the last shot, for the shot's look (tracer, impact): where it
// started and ended, and what it struck. `object` is valid for the frame of
// the shot only.
struct ShotRay {
    eng::Vec3 from, to, normal;
    eng::GameObject* object = nullptr;  // null: the ray hit nothing
    eng::GameObject* body = nullptr;    // the object of the hit collider's rigid body, if any
};

class Weapon : public eng::Component {
public:
    std::string displayName;
    bool carried = true;         // the player has this weapon (the level's gun lock sets it)
    float damage = 25;           // per hit
    float range = 250;           // units
    float fireInterval = 0.15f;  // seconds between shots
    int32_t magazineSize = 15;   // rounds per magazine; 0: no magazine (melee, thrown)
    int32_t ammoInMagazine = 15;
    int32_t reserveAmmo = 60;    // rounds outside the magazine
    float reloadTime = 1.5f;     // seconds
    float readyTime = 0.4f;      // seconds after a switch before it can fire
    int32_t pellets = 1;         // rays per shot
    float spreadDegrees = 0.5f;  // cone half-angle of the rays
    bool automatic = false;      // keeps firing while the trigger is held
    float recoil = 1;            // degrees the view kicks up per shot
    bool silentShots = false;    // shots are not heard by NPCs
    bool canZoom = true;
    bool firstPersonZoom = false;  // zooming wants the first-person scope view
    float zoomFieldOfView = 40;    // degrees while zoomed; 0 keeps the normal view
    bool melee = false;
    float meleeSwingDelay = 0;   // seconds from the swing to the strike; 0 for guns
    float headDamageFactor = 2;  // a ray that strikes a head does this many times `damage`

    // Run-time state; times are game time in seconds (-1: never).
    float shotStartTime = -1;  // the last shot started
    float releaseTime = -1;    // the trigger was last released
    float nextShotTime = 0;    // earliest next shot
    bool reloading = false;
    float reloadEndTime = 0;
    bool swinging = false;  // a melee strike is on its way
    int32_t shotsFired = 0;
    int32_t hitsLanded = 0;   // shots that reached at least one target
    int32_t headHits = 0;     // of those, shots that struck a head
    float lastHitTime = -1;   // a shot reached a target (the crosshair's hit marker)
    int32_t kills = 0;        // shots that brought a target down
    float lastKillTime = -1;  // a shot brought a target down

    static void Describe(eng::TypeBuilder<Weapon>& t);
    void Awake() override;

    // One shot now, if the weapon can fire; true when it fired.
    bool Fire();
    // Starts a reload; false when not needed or not possible.
    bool Reload();
    void CancelReload();
    bool hasAmmo() const { return magazineSize <= 0 || ammoInMagazine > 0; }
    // The rays of the last shot or strike (none for a throw).
    const std::vector<ShotRay>& lastShotRays() const { return lastRays_; }
    // Fills the magazine and the reserve back to what the weapon started
    // with (a level's resupply between waves).
    void Resupply();

    // Called by the WeaponsManager every frame while this weapon is in hand.
    void TriggerUpdate(bool held, bool pressed);
    void Tick();

private:
    void FireRays();
    void Strike();
    void CountHits(HitBatch& batch);
    void ShowHitEffect(const eng::RaycastHit& hit);
    eng::GameObject* playerObject() const;
    float now() const { return static_cast<float>(engine().time().time); }

    void Trace(eng::Vec3 from, eng::Vec3 dir, float length, const eng::RaycastHit* hit);

    bool triggerHeld_ = false;
    std::vector<ShotRay> lastRays_;  // keeps its capacity between shots
    float strikeTime_ = 0;
    // What the weapon was loaded with, for Resupply; read at Awake.
    int32_t fullMagazine_ = -1;
    int32_t fullReserve_ = -1;
};

}  // namespace shooter
