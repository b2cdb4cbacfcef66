// ShotFeedback: what a shot looks and sounds like, on the weapon object
// beside the WeaponsManager. It watches the gun in hand (its Weapon's shot,
// hit and kill counts) and its WeaponFeel, and for each shot:
//   - a muzzle flash picture at the muzzle for `flashSeconds`, with a point
//     light there that the view draws (`flashing`, `flashPosition`);
//   - a kick: the gun jumps back and up and recovers at `kickRecovery`;
//   - the gun's shot sound, and its shell sound `shellDelay` later;
//   - a tracer along each ray for guns whose feel asks for them;
//   - an impact puff where each ray struck, coloured by the surface:
//     splinters on `woodTag`, dust elsewhere; on a creature the blood is
//     the WeaponsManager's `fleshHitEffect` (one blood effect per hit), and
//     only without one does the puff show blood (on `fleshTag` objects too);
//   - a hit marker round the crosshair when the shot reached a target, a
//     larger red one when it brought the target down.
// While the player aims, the gun eases to its feel's aim position (the
// centre of the view); a gun with a scope shows the scope overlay instead.
//
// Its sounds are the package's own: it plays them on its own source and
// unmutes that source for each shot, so a level that muted every source (a
// pause, a revive) cannot leave the gun silent for good. Whether sound is on
// at all is the level's listener's business.
//
// The pictures it draws sit on a canvas of its own, and the tracers and
// puffs are objects of its own, made at start and removed with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/audio/audio_clip_ref.h"

namespace eng {
class Image;
class AudioSource;
}  // namespace eng

namespace shooter {

class Weapon;
struct ShotRay;
class WeaponFeel;

class ShotFeedback : public eng::Component {
public:
    float flashSeconds = 0.06f;
    float flashPictureSize = 90;  // reference pixels, times the feel's flash size
    float flashLightIntensity = 2.5f;
    float flashLightRange = 7;  // units
    float kickRecovery = 10;    // per second
    float aimSpeed = 12;        // per second, into and out of the aim
    float shellDelay = 0.35f;   // seconds
    float hitMarkerSeconds = 0.2f;
    float killMarkerSeconds = 0.5f;
    float tracerSeconds = 0.05f;
    float tracerWidth = 0.025f;  // units
    float impactSeconds = 0.45f;
    float impactSize = 0.3f;  // units across at its largest
    std::string fleshTag = "Flesh";
    std::string woodTag = "Wood";
    eng::Color bloodColor{0.55f, 0.02f, 0.02f, 1};
    eng::Color splinterColor{0.55f, 0.38f, 0.2f, 1};
    eng::Color dustColor{0.62f, 0.55f, 0.42f, 1};

    // Run-time state.
    bool flashing = false;    // the flash shows this frame
    eng::Vec3 flashPosition;  // world position of the flash
    float flashEndTime = -1;
    float kick = 0;       // 0 at rest; one shot adds 1
    float aim = 0;        // 0 at the hip, 1 aimed
    bool scoped = false;  // the scope overlay shows
    float hitMarkerEndTime = -1;
    bool killMarker = false;  // the marker on show is a kill's
    int32_t shotsSeen = 0;    // shots of the gun in hand answered
    int32_t impactsShown = 0;
    int32_t tracersShown = 0;

    static void Describe(eng::TypeBuilder<ShotFeedback>& t);
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The flash's light as the view should draw it (intensity 0: none).
    float flashIntensity() const;

private:
    struct Puff {
        eng::ObjectRef object;
        float endTime = -1;
        eng::Vec3 velocity;
    };
    struct Gun {
        Weapon* weapon = nullptr;
        eng::Vec3 rest;
        bool modelHidden = false;
    };
    void MakeOverlay();
    void MakePools();
    void OnShot(Weapon& w, const WeaponFeel* feel, eng::GameObject& gunObj);
    void Impact(const ShotRay& ray);
    void Tracer(eng::Vec3 from, eng::Vec3 to);
    void PlaceGun(eng::GameObject& gunObj, const WeaponFeel* feel, Gun& gun);
    void PlaceFlash(eng::Vec3 world);
    void AnimatePuffs(float now, float dt);
    Gun& GunFor(Weapon& w, eng::GameObject& gunObj);
    float now() const { return static_cast<float>(engine().time().time); }

    eng::ObjectRef canvas_;
    eng::Ref<eng::Image> flashImage_, hitImage_;
    eng::ObjectRef scope_;
    eng::Ref<eng::AudioSource> audio_;
    std::vector<Puff> impacts_, tracers_;
    std::vector<Gun> guns_;
    size_t nextImpact_ = 0, nextTracer_ = 0;
    Weapon* lastWeapon_ = nullptr;
    int32_t lastHits_ = 0, lastKills_ = 0;
    float shellTime_ = -1;
    eng::AudioClipRef shellSound_;
};

}  // namespace shooter
