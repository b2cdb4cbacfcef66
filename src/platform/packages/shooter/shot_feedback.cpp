/*
 * Turns changes in the current weapon's counters into what the player sees and hears: gun kick,
 * muzzle flash, sounds, hit marker, tracers and impact puffs. Start builds a canvas and two fixed
 * pools, and shots reuse those objects. LateUpdate compares shotsFired, hitsLanded and kills with
 * the last values seen; OnShot then sets end times and positions, and the rest of the frame shows,
 * fades or hides things by the clock. The weapon is only read for its counters and rays, while its
 * object is moved and its model hidden under a scope.
 */
#include "platform/packages/shooter/shot_feedback.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/camera.h"
#include "platform/engine/model.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/services/ui/canvas.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/rect_placement.h"
#include "platform/services/ui/ui_service.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/shot_pictures.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/packages/shooter/weapon_feel.h"
#include "platform/packages/shooter/weapons_manager.h"

namespace shooter {

namespace {

// The pools are used in rotation, so a thirteenth impact takes over the oldest puff even if it is
// still showing.
constexpr size_t kImpactPool = 12;
constexpr size_t kTracerPool = 6;
constexpr float kFlashPictureRatio = 0.5f;  // the lit core of the flash picture

eng::GameObject& UiChild(eng::Engine& engine, eng::GameObject& parent, std::string_view name, eng::Vec2 anchorMin,
                         eng::Vec2 anchorMax, eng::Vec2 size) {
    eng::GameObject& obj = engine.objects().Create(name, &parent.transform());
    auto& place = obj.AddComponent<eng::RectPlacement>();
    place.anchorMin = anchorMin;
    place.anchorMax = anchorMax;
    place.size = size;
    return obj;
}

eng::Image& PictureImage(eng::GameObject& obj, std::string picture) {
    auto& image = obj.AddComponent<eng::Image>();
    image.picture = std::move(picture);
    image.raycastTarget = false;  // never stands between a tap and a button
    return image;
}

}  // namespace

void ShotFeedback::Describe(eng::TypeBuilder<ShotFeedback>& t) {
    t.field("flashSeconds", &ShotFeedback::flashSeconds);
    t.field("flashPictureSize", &ShotFeedback::flashPictureSize);
    t.field("flashLightIntensity", &ShotFeedback::flashLightIntensity);
    t.field("flashLightRange", &ShotFeedback::flashLightRange);
    t.field("kickRecovery", &ShotFeedback::kickRecovery);
    t.field("aimSpeed", &ShotFeedback::aimSpeed);
    t.field("shellDelay", &ShotFeedback::shellDelay);
    t.field("hitMarkerSeconds", &ShotFeedback::hitMarkerSeconds);
    t.field("killMarkerSeconds", &ShotFeedback::killMarkerSeconds);
    t.field("tracerSeconds", &ShotFeedback::tracerSeconds);
    t.field("tracerWidth", &ShotFeedback::tracerWidth);
    t.field("impactSeconds", &ShotFeedback::impactSeconds);
    t.field("impactSize", &ShotFeedback::impactSize);
    t.field("fleshTag", &ShotFeedback::fleshTag);
    t.field("woodTag", &ShotFeedback::woodTag);
    t.field("bloodColor", &ShotFeedback::bloodColor);
    t.field("splinterColor", &ShotFeedback::splinterColor);
    t.field("dustColor", &ShotFeedback::dustColor);
    t.state("flashing", &ShotFeedback::flashing);
    t.state("flashPosition", &ShotFeedback::flashPosition);
    t.state("flashEndTime", &ShotFeedback::flashEndTime);
    t.state("kick", &ShotFeedback::kick);
    t.state("aim", &ShotFeedback::aim);
    t.state("scoped", &ShotFeedback::scoped);
    t.state("hitMarkerEndTime", &ShotFeedback::hitMarkerEndTime);
    t.state("killMarker", &ShotFeedback::killMarker);
    t.state("shotsSeen", &ShotFeedback::shotsSeen);
    t.state("impactsShown", &ShotFeedback::impactsShown);
    t.state("tracersShown", &ShotFeedback::tracersShown);
}

void ShotFeedback::Start() {
    if (auto* ui = engine().service<eng::UiService>()) AddShotPictures(ui->pictures());
    auto* source = GetComponent<eng::AudioSource>();
    // An AudioSource already on the object is used with the settings it has; only one created here
    // gets these two.
    if (!source) {
        source = &gameObject().AddComponent<eng::AudioSource>();
        source->playOnAwake = false;
        source->spatialBlend = 0;
    }
    audio_ = eng::Ref<eng::AudioSource>(source);
    MakeOverlay();
    MakePools();
}

void ShotFeedback::MakeOverlay() {
    eng::GameObject& root = engine().objects().Create("ShotFeedbackCanvas");
    auto& canvas = root.AddComponent<eng::Canvas>();
    canvas.sortingOrder = 5;  // over the level's HUD, under its panels' own orders
    canvas_ = &root;
    // The scope: a clear round lens, black around it and down the sides.
    eng::GameObject& scope = UiChild(engine(), root, "ScopeOverlay", {0, 0}, {1, 1}, {0, 0});
    eng::GameObject& lens = UiChild(engine(), scope, "ScopeLens", {0.5f, 0.5f}, {0.5f, 0.5f}, {720, 720});
    PictureImage(lens, kScopePicture).color = {0, 0, 0, 1};
    // The lens reaches 360 from the centre and each side stops 355 from it, so they overlap by 5
    // and leave no gap. The pivot on the outer edge makes the whole shortening fall on the lens
    // side.
    eng::GameObject& left = UiChild(engine(), scope, "ScopeLeft", {0, 0}, {0.5f, 1}, {-355, 0});
    left.GetComponent<eng::RectPlacement>()->pivot = {0, 0.5f};
    PictureImage(left, "").color = {0, 0, 0, 1};
    eng::GameObject& right = UiChild(engine(), scope, "ScopeRight", {0.5f, 0}, {1, 1}, {-355, 0});
    right.GetComponent<eng::RectPlacement>()->pivot = {1, 0.5f};
    PictureImage(right, "").color = {0, 0, 0, 1};
    // Lens and sides share this parent, so LateUpdate can show or hide the whole scope with one
    // call.
    scope.SetActive(false);
    scope_ = &scope;
    eng::GameObject& flash =
        UiChild(engine(), root, "MuzzleFlash", {0.5f, 0.5f}, {0.5f, 0.5f}, {flashPictureSize, flashPictureSize});
    flashImage_ = eng::Ref<eng::Image>(&PictureImage(flash, kMuzzleFlashPicture));
    flash.SetActive(false);
    eng::GameObject& marker = UiChild(engine(), root, "HitMarker", {0.5f, 0.5f}, {0.5f, 0.5f}, {34, 34});
    hitImage_ = eng::Ref<eng::Image>(&PictureImage(marker, kHitMarkerPicture));
    marker.SetActive(false);
}

void ShotFeedback::MakePools() {
    auto make = [this](std::vector<Puff>& pool, size_t n, const char* name, const char* shape) {
        pool.resize(n);
        for (Puff& p : pool) {
            eng::GameObject& obj = engine().objects().Create(name);
            obj.AddComponent<eng::Model>().kind = shape;
            obj.SetActive(false);
            p.object = &obj;
        }
    };
    make(impacts_, kImpactPool, "ShotImpact", "sphere");
    make(tracers_, kTracerPool, "ShotTracer", "box");
}

void ShotFeedback::OnDestroy() {
    // The canvas and the pooled objects are created without a parent, so they are destroyed here
    // one by one. An object that is already gone gives null and is skipped.
    if (eng::GameObject* c = canvas_.get()) engine().objects().Destroy(*c);
    for (auto* pool : {&impacts_, &tracers_})
        for (Puff& p : *pool)
            if (eng::GameObject* o = p.object.get()) engine().objects().Destroy(*o);
}

float ShotFeedback::flashIntensity() const {
    if (!flashing) return 0;
    const float left = flashEndTime - now();
    // The added 0.3 holds full strength for the first 30 percent of the flash and ends it at 30
    // percent instead of 0. With flashSeconds at 0.1 and 0.05 left, the factor is 0.8. A duration
    // of 0 or less skips the division and gives full strength.
    return flashLightIntensity * eng::Clamp01(flashSeconds > 0 ? left / flashSeconds + 0.3f : 1.0f);
}

ShotFeedback::Gun& ShotFeedback::GunFor(Weapon& w, eng::GameObject& gunObj) {
    for (Gun& g : guns_)
        if (g.weapon == &w) return g;
    // The rest position is read once, the first time the gun is seen and before PlaceGun has moved
    // it. Reading it later would take a kicked or aimed pose for the rest pose. The returned
    // reference lasts only until guns_ grows again.
    guns_.push_back({&w, gunObj.transform().localPosition(), false});
    return guns_.back();
}

void ShotFeedback::LateUpdate() {
    const float dt = static_cast<float>(engine().time().deltaTime);
    const float t = now();
    const WeaponsManager* manager = GetComponent<WeaponsManager>();
    Weapon* w = manager ? manager->currentWeapon() : nullptr;
    if (w != lastWeapon_) {
        // A switch: the new gun's counts are where it left them.
        lastWeapon_ = w;
        if (w) {
            // Without this, a switch from a gun with 40 shots to one with 12 would look like a
            // fresh shot.
            shotsSeen = w->shotsFired;
            lastHits_ = w->hitsLanded;
            lastKills_ = w->kills;
        }
        kick = 0;
    }
    if (w) {
        eng::GameObject& gunObj = w->gameObject();
        const WeaponFeel* feel = gunObj.GetComponent<WeaponFeel>();
        // Several shots between two frames show up as one change, so they give one kick and one
        // set of effects. OnShot runs before the decay and PlaceGun below, so the kick shows in
        // this same frame.
        if (w->shotsFired != shotsSeen) {
            shotsSeen = w->shotsFired;
            OnShot(*w, feel, gunObj);
        }
        if (w->hitsLanded != lastHits_ || w->kills != lastKills_) {
            // The kill test must come before lastKills_ is overwritten. When a hit and a kill land
            // together, the kill marker is the one shown, and any new hit restarts the timer.
            const bool kill = w->kills != lastKills_;
            lastHits_ = w->hitsLanded;
            lastKills_ = w->kills;
            killMarker = kill;
            hitMarkerEndTime = t + (kill ? killMarkerSeconds : hitMarkerSeconds);
        }
        if (dt > 0) {
            // With a recovery of 10 and a frame of 0.02 seconds, a fifth of the kick goes, from 1
            // to 0.8. The clamp keeps a long frame from carrying it below 0.
            kick -= kick * eng::Clamp01(kickRecovery * dt);
            const FpsPlayer* player = gameObject().GetComponentInParent<FpsPlayer>();
            const float target = player && player->zoomed ? 1.0f : 0.0f;
            aim += (target - aim) * eng::Clamp01(aimSpeed * dt);
            // Moving by a share of the remaining gap only creeps toward the target, so the last
            // thousandth is snapped.
            if (std::fabs(target - aim) < 1e-3f) aim = target;
        }
        // This comes after kick and aim are updated, and it sets scoped, which the flash and the
        // overlay read further down.
        PlaceGun(gunObj, feel, GunFor(*w, gunObj));
    }
    // Guns put away keep their rest place and show again.
    for (Gun& g : guns_)
        if (g.weapon != w && g.modelHidden)
            if (eng::Model* m = g.weapon->gameObject().GetComponent<eng::Model>()) {
                m->SetEnabled(true);
                g.modelHidden = false;
            }

    flashing = flashEndTime >= t && w != nullptr;
    if (eng::Image* img = flashImage_.get()) {
        // The scope hides only the picture. The flashing flag stays set, so flashIntensity still
        // reports the light.
        img->gameObject().SetActive(flashing && !scoped);
        if (flashing && !scoped) PlaceFlash(flashPosition);
    }
    if (eng::Image* img = hitImage_.get()) {
        const bool show = hitMarkerEndTime >= t;
        img->gameObject().SetActive(show);
        if (show) {
            // The fraction runs from 1 to 0 over the marker's life, which fades a kill marker from
            // alpha 1 to 0.5 and a hit marker from 1 to 0.4 before it is switched off. The floor
            // of 0.001 guards against a duration of 0.
            const float left = eng::Clamp01((hitMarkerEndTime - t) /
                                            std::max(1e-3f, killMarker ? killMarkerSeconds : hitMarkerSeconds));
            img->color =
                killMarker ? eng::Color{1, 0.15f, 0.1f, 0.5f + 0.5f * left} : eng::Color{1, 1, 1, 0.4f + 0.6f * left};
            if (auto* place = img->gameObject().GetComponent<eng::RectPlacement>()) {
                const float size = killMarker ? 56.0f : 34.0f;
                place->size = {size, size};
            }
        }
    }
    if (eng::GameObject* s = scope_.get()) s->SetActive(scoped);
    // A negative time means no case is due. Only one can be pending: a new shot before this moment
    // replaces its sound and time.
    if (shellTime_ >= 0 && t >= shellTime_) {
        shellTime_ = -1;
        if (eng::AudioSource* a = audio_.get()) a->PlayOneShot(shellSound_, 0.5f);
    }
    AnimatePuffs(t, dt);
}

void ShotFeedback::PlaceGun(eng::GameObject& gunObj, const WeaponFeel* feel, Gun& gun) {
    // Without a WeaponFeel, the aim position equals the rest position, so aiming does not move the
    // gun.
    const eng::Vec3 aimAt = feel ? feel->aimPosition : gun.rest;
    const float back = feel ? feel->kickBack : 0.03f;
    const float pitch = feel ? feel->kickPitch : 3.0f;
    // The pose is rebuilt from the rest position each frame, so kicks do not add up to a drift. A
    // full kick of 1 with 0.03 of travel moves the gun back 0.03 and up 0.0075.
    eng::Vec3 p = gun.rest + (aimAt - gun.rest) * aim;
    p = p + eng::Vec3{0, back * 0.25f * kick, -back * kick};
    gunObj.transform().SetLocalPosition(p);
    // This replaces the whole local rotation, so a turn given to the gun object elsewhere does not
    // survive the frame.
    gunObj.transform().SetLocalRotation(eng::Quat::Euler(-pitch * kick, 0, 0));
    // The overlay waits until aiming is more than nine tenths done, so the gun is seen rising
    // before the scope covers the view.
    scoped = feel && feel->scope && aim > 0.9f;
    if (eng::Model* m = gunObj.GetComponent<eng::Model>()) {
        // The model is switched only when the scoped state flips, and modelHidden remembers that
        // it was hidden from here.
        if (scoped != gun.modelHidden) {
            m->SetEnabled(!scoped);
            gun.modelHidden = scoped;
        }
    }
}

void ShotFeedback::PlaceFlash(eng::Vec3 world) {
    eng::UiService* ui = engine().service<eng::UiService>();
    const eng::GameObject* camObj = engine().objects().FindWithTag("MainCamera");
    eng::Image* img = flashImage_.get();
    if (!ui || !camObj || !img) return;
    // Guns are drawn with their own steady field of view; the flash must sit
    // on the muzzle as drawn.
    float fov = 60;
    if (const auto* cam = camObj->GetComponent<eng::Camera>()) fov = eng::Clamp(cam->fieldOfView, 45.0f, 65.0f);
    // The inverse camera rotation brings the muzzle into camera space, where z is the depth ahead
    // of the camera.
    const eng::Vec3 local = camObj->transform().rotation().Inverse() * (world - camObj->transform().position());
    // A muzzle behind or almost at the camera cannot be projected; the flash keeps its last place,
    // and the division by z below stays well defined.
    if (local.z <= 0.01f) return;
    const eng::Vec2 screen = ui->screenSize();
    const float tanHalf = std::tan(fov * 0.5f * eng::kPi / 180.0f);
    const float aspect = screen.y > 0 ? screen.x / screen.y : 1;
    const float nx = local.x / local.z / (tanHalf * aspect);
    const float ny = local.y / local.z / tanHalf;
    // The range -1 to 1 becomes pixels, with y flipped because screen y grows downward. At 1920 by
    // 1080 with a field of view of 60, a muzzle at (0.1, -0.1, 0.5) lands near (1147, 727).
    ui->MovePivotTo(img->gameObject(), {(nx + 1) * 0.5f * screen.x, (1 - ny) * 0.5f * screen.y});
}

void ShotFeedback::OnShot(Weapon& w, const WeaponFeel* feel, eng::GameObject& gunObj) {
    const float t = now();
    // Shots in quick succession stack up to 2: a kick of 0.8 becomes 1.8, and the next shot is
    // held at 2.
    kick = std::min(kick + 1.0f, 2.0f);
    if (w.melee || w.magazineSize <= 0) {
        // A knife or a throw: no flash, no case; a strike still marks what it struck.
        for (const ShotRay& r : w.lastShotRays())
            if (r.object) Impact(r);
        if (feel && !feel->shotSound.empty())
            if (eng::AudioSource* a = audio_.get()) {
                a->mute = false;
                a->PlayOneShot(feel->shotSound, feel->shotVolume);
            }
        return;
    }
    // The gun still has the pose from its last placement here, because PlaceGun runs after this
    // call.
    const eng::Vec3 muzzle = gunObj.transform().TransformPoint(feel ? feel->muzzle : eng::Vec3{0, 0.05f, 0.5f});
    // The point is kept in world space, and LateUpdate projects it anew each frame, so the flash
    // follows camera movement while it lasts.
    flashPosition = muzzle;
    flashEndTime = t + flashSeconds;
    if (eng::Image* img = flashImage_.get())
        if (auto* place = img->gameObject().GetComponent<eng::RectPlacement>()) {
            // All guns share one flash image, so its size is set again at every shot.
            const float s = flashPictureSize * (feel ? feel->flashSize : 1.0f);
            place->size = {s, s};
        }
    if (eng::AudioSource* a = audio_.get()) {
        a->mute = false;  // the package's own sound: never left muted by a level
        if (feel) a->PlayOneShot(feel->shotSound, feel->shotVolume);
    }
    if (feel && !feel->shellSound.empty()) {
        shellSound_ = feel->shellSound;
        shellTime_ = t + shellDelay;
    }
    for (const ShotRay& r : w.lastShotRays()) {
        // A ray that struck no object still draws its tracer but leaves no puff. A shot with more
        // than six long enough rays reuses the first tracers.
        if (feel && feel->tracers) Tracer(muzzle, r.to);
        if (r.object) Impact(r);
    }
}

void ShotFeedback::Impact(const ShotRay& ray) {
    eng::GameObject* struck = ray.object;
    const bool creature = WeaponsManager::IsCreature(struck, ray.body);
    if (creature)
        if (const WeaponsManager* manager = GetComponent<WeaponsManager>(); manager && !manager->fleshHitEffect.empty())
            return;  // the creature's own blood shows where it was hit
    const eng::Vec3 point = ray.to, normal = ray.normal;
    if (impacts_.empty()) return;
    Puff& p = impacts_[nextImpact_];
    // The slot advances before the object is checked, so a pooled object that is gone costs one
    // puff and does not block the rotation.
    nextImpact_ = (nextImpact_ + 1) % impacts_.size();
    eng::GameObject* obj = p.object.get();
    if (!obj) return;
    eng::Color c = dustColor;
    // The creature test comes first, so a creature tagged as wood still gives the blood colour.
    // Whatever matches neither tag gives dust.
    if (creature || (struck && struck->CompareTag(fleshTag))) c = bloodColor;
    else if (struck && struck->CompareTag(woodTag)) c = splinterColor;
    if (auto* m = obj->GetComponent<eng::Model>()) {
        m->tint = c;
        // This equals the size AnimatePuffs computes at the start of a puff's life, so growth
        // begins without a jump.
        m->size = eng::Vec3::One() * (impactSize * 0.3f);
    }
    // The small step along the normal lifts the puff's centre off the surface.
    obj->transform().SetPosition(point + normal * 0.05f);
    obj->SetActive(true);
    p.endTime = now() + impactSeconds;
    p.velocity = normal * 1.2f + eng::Vec3{0, 0.8f, 0};
    ++impactsShown;
}

void ShotFeedback::Tracer(eng::Vec3 from, eng::Vec3 to) {
    if (tracers_.empty()) return;
    const eng::Vec3 d = to - from;
    const float len = eng::Length(d);
    // Short rays get no streak, and this also keeps the division by len below away from 0.
    if (len < 1.0f) return;
    Puff& p = tracers_[nextTracer_];
    nextTracer_ = (nextTracer_ + 1) % tracers_.size();
    eng::GameObject* obj = p.object.get();
    if (!obj) return;
    // A short bright streak a little way out from the muzzle, not the whole ray.
    const float streak = std::min(len * 0.6f, 12.0f);
    const eng::Vec3 dir = d * (1.0f / len);
    const eng::Vec3 start = from + dir * std::min(1.5f, len * 0.2f);
    if (auto* m = obj->GetComponent<eng::Model>()) {
        m->tint = {5, 4.2f, 2.4f, 1};  // over-bright: reads as glowing in any light
        m->size = {tracerWidth, tracerWidth, streak};
    }
    // The position is the middle of the box, hence half a streak beyond the start.
    obj->transform().SetPosition(start + dir * (streak * 0.5f));
    obj->transform().SetRotation(eng::Quat::LookRotation(dir));
    obj->SetActive(true);
    p.endTime = now() + tracerSeconds;
    // The streak travels its own length during its life; the floor avoids dividing by a
    // tracerSeconds of 0.
    p.velocity = dir * (streak / std::max(tracerSeconds, 1e-3f));
    ++tracersShown;
}

// Moves and retires the pooled objects. Activity marks a slot in use: Impact and Tracer switch an
// object on, and the first frame at or past its end time switches it off without moving it.
void ShotFeedback::AnimatePuffs(float t, float dt) {
    for (Puff& p : impacts_) {
        eng::GameObject* obj = p.object.get();
        if (!obj || !obj->activeSelf()) continue;
        if (t >= p.endTime) {
            obj->SetActive(false);
            continue;
        }
        // Life runs from 0 to 1, so the puff grows from 30 percent to full impactSize. Halfway
        // through, it is at 65 percent.
        const float life = eng::Clamp01(1 - (p.endTime - t) / std::max(impactSeconds, 1e-3f));
        if (auto* m = obj->GetComponent<eng::Model>()) m->size = eng::Vec3::One() * (impactSize * (0.3f + 0.7f * life));
        // The downward pull is applied before the move. A puff from level ground starts upward at
        // 2 units a second and loses 3 per second.
        p.velocity = p.velocity + eng::Vec3{0, -3.0f * dt, 0};
        obj->transform().SetPosition(obj->transform().position() + p.velocity * dt);
    }
    for (Puff& p : tracers_) {
        eng::GameObject* obj = p.object.get();
        if (!obj || !obj->activeSelf()) continue;
        if (t >= p.endTime) {
            obj->SetActive(false);
            continue;
        }
        // Tracers keep a constant velocity and size; only impact puffs fall and grow.
        obj->transform().SetPosition(obj->transform().position() + p.velocity * dt);
    }
}

}  // namespace shooter
