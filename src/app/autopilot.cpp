#include "app/autopilot.h"

#include <algorithm>
#include <cmath>

#include "creatures/dino_ai.h"
#include "creatures/enemy_ai.h"
#include "level/game_master.h"
#include "platform/engine/engine.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/packages/shooter/fps_input.h"
#include "platform/packages/shooter/mouse_look.h"
#include "platform/packages/shooter/view_ray.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/packages/shooter/weapons_manager.h"
#include "platform/services/physics/collider.h"
#include "platform/services/physics/physics_service.h"
#include "platform/services/ui/button.h"

namespace app {

namespace {

constexpr auto kSrc = eng::InputSource::Autopilot;
constexpr float kMaxPitchPerFrame = 8;  // degrees: a wrist flick, not a snap

// Dinosaurs die at 4 hits of state, hostile enemies at kDeadFrom, armed NPCs
// (a wave's hunters, tagged "Enemy" like the rest) when their hit points run out.
bool IsAlive(const eng::GameObject& o) {
    if (const creatures::DinoAi* ai = o.GetComponent<creatures::DinoAi>())
        return ai->BulletHit < 4 && ai->BulletHit > 0;
    if (const creatures::EnemyAi* ai = o.GetComponent<creatures::EnemyAi>())
        return ai->BulletHit < creatures::EnemyAi::kDeadFrom && ai->BulletHit > 0;
    if (const shooter::CharacterDamage* body = o.GetComponent<shooter::CharacterDamage>()) return !body->dead;
    return false;
}

bool IsGun(const shooter::Weapon* w) { return w && w->magazineSize > 0; }
bool HasRounds(const shooter::Weapon* w) { return IsGun(w) && (w->ammoInMagazine > 0 || w->reserveAmmo > 0); }

float YawTo(eng::Vec3 d) { return std::atan2(d.x, d.z) * eng::kRad2Deg; }
float PitchTo(eng::Vec3 d) { return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * eng::kRad2Deg; }

// The world centre of a named part's collider (the creatures' bone volumes), if it has one.
bool PartCentre(eng::GameObject& creature, std::string_view part, eng::Vec3& out) {
    eng::Transform* t = creature.transform().Find(part);
    if (!t) return false;
    const eng::Collider* c = t->gameObject().GetComponent<eng::Collider>();
    out = c ? c->bounds().center : t->position();
    return true;
}

}  // namespace

Autopilot::Autopilot(eng::Engine& engine, SkillProfile skill, uint64_t seed)
    : engine_(engine), skill_(std::move(skill)), rng_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

uint64_t Autopilot::NextRandom() {
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float Autopilot::Gaussian() {
    // Box-Muller on the autopilot's own stream: the game's random numbers stay the game's.
    const double u1 = (static_cast<double>(NextRandom() >> 11) + 1.0) / 9007199254740993.0;
    const double u2 = static_cast<double>(NextRandom() >> 11) / 9007199254740992.0;
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2));
}

eng::GameObject* Autopilot::PickTarget(eng::GameObject& player, eng::GameObject& camera) {
    std::vector<eng::GameObject*>& enemies = enemies_;
    engine_.objects().FindAllWithTag("Enemy", enemies);
    const eng::Vec3 eye = camera.transform().position();
    eng::GameObject* best = nullptr;
    float bestDistance = 1e9f;
    hunting_ = nullptr;
    float huntDistance = 1e9f;
    for (eng::GameObject* e : enemies) {
        if (!IsAlive(*e)) continue;
        const float d = eng::Distance(e->transform().position(), player.transform().position());
        if (d < huntDistance) {
            hunting_ = e;
            huntDistance = d;
        }
        if (d >= bestDistance) continue;
        // In sight: the first thing a ray from the eye to its body meets is it.
        // The player's own rig (capsule, lean sphere) is not in the way of the view.
        eng::Vec3 aim = e->transform().position() + eng::Vec3{0, 1.0f, 0};
        eng::Vec3 dir = aim - eye;
        auto hit = shooter::RaycastIgnoring(engine_, eye, eng::Normalize(dir), eng::Length(dir) + 2.0f, &player);
        bool visible = !hit || hit->rigidbodyObject == e || hit->object == e ||
                       (hit->object && hit->object->transform().IsChildOf(e->transform()));
        if (!visible && d > 60) continue;  // hidden and far: look for another
        best = e;
        bestDistance = d;
    }
    return best;
}

void Autopilot::PressPanelButtons() {
    eng::GameObject* gm = engine_.objects().Find("GameManager");
    level::GameMaster* master = gm ? gm->GetComponent<level::GameMaster>() : nullptr;
    if (!master) return;
    // A copy: the click below changes the panel's name.
    const std::string panel = master->PanelName;
    if (panel != lastPanel_) {
        lastPanel_ = panel;
        panelSince_ = engine_.time().unscaledTime;
        if (panel == level::kGameOverPanel) ++deaths_;
    }
    if (gaveUp_) return;
    // Give a human's second to the end panels before pressing on.
    if (engine_.time().unscaledTime - panelSince_ < 1.0) return;
    const char* buttonPath = nullptr;
    if (panel == level::kLevelCompletPanel) buttonPath = "Canvas/LevelCompletPanel/NextButton";
    if (panel == level::kGameOverPanel) {
        // Revive is for a fight that can go on: with revive off, or nothing
        // left to shoot with, the run is over.
        if (!skill_.useRevive || OutOfAmmo()) {
            gaveUp_ = true;
            return;
        }
        buttonPath = "Canvas/GameOverPanel/ReviveButton";
    }
    if (!buttonPath) return;
    eng::GameObject* b = engine_.objects().FindByPath(buttonPath);
    eng::Button* button = b ? b->GetComponent<eng::Button>() : nullptr;
    std::string err;
    if (button && eng::ClickButton(*button, err)) {
        if (panel == level::kGameOverPanel) ++revives_;
        else ++advanced_;
        panelSince_ = engine_.time().unscaledTime;
    }
}

bool Autopilot::OutOfAmmo() const {
    // Nothing to shoot with: no carried gun, in hand or not, has a round left.
    eng::GameObject* player = engine_.objects().FindWithTag("Player");
    const shooter::WeaponsManager* weapons =
        player ? player->GetComponentInChildren<shooter::WeaponsManager>() : nullptr;
    if (!weapons) return false;
    bool anyGun = false;
    for (const auto& ref : weapons->weaponOrder) {
        const shooter::Weapon* w = ref.get();
        if (!w || !w->carried || !IsGun(w)) continue;
        anyGun = true;
        if (HasRounds(w)) return false;
    }
    return anyGun;
}

bool Autopilot::SwitchFromDryGun(shooter::WeaponsManager& weapons, const shooter::FpsInput& controls) {
    if (weapons.isSwitching() || HasRounds(weapons.currentWeapon())) return false;
    // The first carried gun with rounds after the one in hand, as the
    // next-weapon key would come to it; its place among the carried weapons
    // is the number key that picks it.
    const int32_t n = static_cast<int32_t>(weapons.weaponOrder.size());
    const int32_t from = std::max(weapons.currentWeaponIndex, 0);
    int32_t wanted = -1;
    for (int32_t step = 1; step <= n && wanted < 0; ++step) {
        const int32_t i = (from + step) % n;
        const shooter::Weapon* w = weapons.weaponOrder[static_cast<size_t>(i)].get();
        if (w && w->carried && HasRounds(w)) wanted = i;
    }
    if (wanted < 0 || wanted == weapons.currentWeaponIndex) return false;
    int32_t slot = 0;
    for (int32_t i = 0; i < wanted; ++i)
        if (const shooter::Weapon* w = weapons.weaponOrder[static_cast<size_t>(i)].get(); w && w->carried) ++slot;
    static const char* const kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // A number key goes straight there; without one, the next-weapon key
    // steps through the carried weapons a press a frame until it arrives.
    if (controls.numberKeysSelectWeapon && slot < 9) keyDown_ = kDigits[slot];
    else if (!controls.nextWeaponKey.empty()) keyDown_ = controls.nextWeaponKey;
    else return false;
    engine_.input().SetKey(kSrc, keyDown_, true);
    return true;
}

void Autopilot::ReleaseAll() {
    eng::Input& in = engine_.input();
    if (fireDown_) in.SetButton(kSrc, 0, false);
    fireDown_ = false;
}

eng::Vec3 Autopilot::AimPoint(eng::GameObject& target) {
    eng::Vec3 p;
    if (!(aimHead_ && PartCentre(target, "head", p)) && !PartCentre(target, "body", p))
        p = target.transform().position() + eng::Vec3{0, 1.0f, 0};
    return p + targetVelocity_ * skill_.leadSeconds;
}

void Autopilot::Drive() {
    eng::Input& in = engine_.input();
    in.SetAxis(kSrc, "Vertical", 0);
    PressPanelButtons();
    eng::GameObject* player = engine_.objects().FindWithTag("Player");
    eng::GameObject* camera = engine_.objects().FindWithTag("MainCamera");
    shooter::MouseLook* look = player ? player->GetComponentInChildren<shooter::MouseLook>() : nullptr;
    shooter::FpsInput* controls = player ? player->GetComponentInChildren<shooter::FpsInput>() : nullptr;
    if (!keyDown_.empty()) in.SetKey(kSrc, keyDown_, false);
    keyDown_.clear();
    if (!player || !camera || !look || engine_.timeScale() == 0 || gaveUp_) {
        ReleaseAll();
        return;
    }
    const double now = engine_.time().time;
    const float dt =
        static_cast<float>(std::max(1e-4, engine_.time().deltaTime > 0 ? engine_.time().deltaTime : 1.0 / 60));
    const float maxTurn = std::max(0.1f, skill_.turnDegreesPerSecond * dt);
    const float sx = std::max(0.01f, look->sensitivityX), sy = std::max(0.01f, look->sensitivityY);

    // An empty magazine with rounds to spare: press reload, as a player would.
    // A gun with nothing left at all: take up a carried one that has rounds.
    shooter::WeaponsManager* weapons = player->GetComponentInChildren<shooter::WeaponsManager>();
    shooter::Weapon* gun = weapons ? weapons->currentWeapon() : nullptr;
    if (gun && controls && gun->magazineSize > 0 && gun->ammoInMagazine == 0 && gun->reserveAmmo > 0 &&
        !gun->reloading && !controls->reloadKey.empty()) {
        keyDown_ = controls->reloadKey;
        in.SetKey(kSrc, keyDown_, true);
    } else if (weapons && controls) {
        SwitchFromDryGun(*weapons, *controls);
    }

    eng::GameObject* target = PickTarget(*player, *camera);
    if (!target && hunting_) {
        // Everything left is hidden far away: walk toward the nearest, as a
        // player would go looking, instead of waiting for it to come.
        const eng::Vec3 to = hunting_->transform().position() - player->transform().position();
        const float dYaw =
            eng::Clamp(eng::DeltaAngle(YawTo(camera->transform().forward()), YawTo(to)), -maxTurn, maxTurn);
        in.AddAxisDelta(kSrc, "Mouse X", dYaw / sx);
        in.SetAxis(kSrc, "Vertical", 1);
        ReleaseAll();
        return;
    }
    if (!target) {
        // Nothing in sight: turn slowly to look around.
        in.AddAxisDelta(kSrc, "Mouse X", std::min(0.4f, maxTurn) / sx);
        ReleaseAll();
        targetSerial_ = 0;
        return;
    }

    const eng::Vec3 position = target->transform().position();
    if (target->serial() != targetSerial_) {
        // A new target: it takes the profile's reaction time to shoot at it.
        targetSerial_ = target->serial();
        targetVelocity_ = {};
        fireNotBefore_ = now + skill_.reactionSeconds;
        aimHead_ = static_cast<double>(NextRandom() >> 11) / 9007199254740992.0 < skill_.headShotShare;
        errYaw_ = skill_.aimErrorDegrees * Gaussian();
        errPitch_ = skill_.aimErrorDegrees * Gaussian();
    } else {
        // Smoothed, so one frame's jump (a respawn, a nav correction) does not throw the aim.
        targetVelocity_ = targetVelocity_ * 0.8f + (position - targetLast_) * (0.2f / dt);
    }
    targetLast_ = position;

    const eng::Vec3 eye = camera->transform().position();
    const eng::Vec3 forward = camera->transform().forward();
    const eng::Vec3 wanted = AimPoint(*target) - eye;
    // Turn through the look axes, as a player's mouse would.
    float dYaw = eng::DeltaAngle(YawTo(forward), YawTo(wanted) + errYaw_);
    float dPitch = PitchTo(wanted) + errPitch_ - PitchTo(forward);
    dYaw = eng::Clamp(dYaw, -maxTurn, maxTurn);
    dPitch = eng::Clamp(dPitch, -kMaxPitchPerFrame, kMaxPitchPerFrame);
    in.AddAxisDelta(kSrc, "Mouse X", dYaw / sx);
    in.AddAxisDelta(kSrc, "Mouse Y", dPitch / sy);

    // The carried gun sets the range: a shotgun is walked in closer than a rifle.
    const float fireRange = std::min(skill_.fireRange, gun ? gun->range : skill_.fireRange);
    const float stopRange = std::min(skill_.stopRange, fireRange * 0.5f);
    const float distance = eng::Distance(position, player->transform().position());
    if (skill_.backAwayWithin > 0 && distance < skill_.backAwayWithin) in.SetAxis(kSrc, "Vertical", -1);
    else if (distance > stopRange) in.SetAxis(kSrc, "Vertical", 1);

    const float offAim = std::hypot(eng::DeltaAngle(YawTo(forward), YawTo(wanted) + errYaw_),
                                    PitchTo(wanted) + errPitch_ - PitchTo(forward));
    const bool aimed = offAim < skill_.aimToleranceDegrees;
    // Semi-automatic: press on one frame, release on the next.
    if (fireDown_) {
        in.SetButton(kSrc, 0, false);
        fireDown_ = false;
    } else if (aimed && distance < fireRange && now >= fireNotBefore_) {
        in.SetButton(kSrc, 0, true);
        fireDown_ = true;
        ++shots_;
        // The next shot is aimed afresh: new error, and perhaps the other part.
        aimHead_ = static_cast<double>(NextRandom() >> 11) / 9007199254740992.0 < skill_.headShotShare;
        errYaw_ = skill_.aimErrorDegrees * Gaussian();
        errPitch_ = skill_.aimErrorDegrees * Gaussian();
    }
}

}  // namespace app
