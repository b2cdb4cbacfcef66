/*
 * Keeps the player's health and death flag, decides each frame whether the view is zoomed, and
 * passes the use action on to an NPC in front of the view. Damage may arrive through the methods
 * or as a direct write to the hit points, so Update brings the death flag into line with them
 * before it looks at any input. A dead player neither zooms nor uses anything.
 */
#include "platform/packages/shooter/fps_player.h"

#include "platform/packages/shooter/fps_input.h"
#include "platform/packages/shooter/fps_movement.h"
#include "platform/packages/shooter/npc_controller.h"
#include "platform/packages/shooter/view_ray.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/packages/shooter/weapons_manager.h"

namespace shooter {

void FpsPlayer::Describe(eng::TypeBuilder<FpsPlayer>& t) {
    t.field("hitPoints", &FpsPlayer::hitPoints);
    t.field("maxHitPoints", &FpsPlayer::maxHitPoints);
    t.field("weaponObj", &FpsPlayer::weaponObj);
    t.field("rootDetached", &FpsPlayer::rootDetached);
    t.field("useRange", &FpsPlayer::useRange);
    t.state("zoomed", &FpsPlayer::zoomed);
    t.state("dead", &FpsPlayer::dead);
    t.state("lastDamageTime", &FpsPlayer::lastDamageTime);
    t.state("lastDamageFrom", &FpsPlayer::lastDamageFrom);
    t.state("lastDamageHasSource", &FpsPlayer::lastDamageHasSource);
    t.state("damageTaken", &FpsPlayer::damageTaken);
    t.state("useCount", &FpsPlayer::useCount);
    t.op("ApplyDamage", &FpsPlayer::ApplyDamage);
    t.op("HealPlayer", &FpsPlayer::HealPlayer);
    t.op("UseObject", &FpsPlayer::UseObject);
}

void FpsPlayer::Start() {
    input_ = GetComponent<FpsInput>();
    if (!weaponObj) {
        // A rig built without the reference still finds its weapons below it.
        if (WeaponsManager* wm = gameObject().GetComponentInChildren<WeaponsManager>()) weaponObj = &wm->gameObject();
    }
}

// Looked up on each call, so a weaponObj that is changed at run time takes effect at once.
WeaponsManager* FpsPlayer::weaponsManager() const {
    eng::GameObject* obj = weaponObj.get();
    return obj ? obj->GetComponent<WeaponsManager>() : nullptr;
}

void FpsPlayer::Update() {
    // A revive writes the hit points directly; follow it.
    if (dead && hitPoints > 0) dead = false;
    if (!dead && hitPoints <= 0) dead = true;

    FpsInput* in = input_.get();
    if (!in || dead) {
        zoomed = false;
        return;
    }
    const FpsInput::State& s = in->Sample();
    bool canZoom = true;
    if (WeaponsManager* wm = weaponsManager()) {
        Weapon* w = wm->currentWeapon();
        // A rig with a weapons manager but no current weapon cannot zoom, while a rig without a
        // manager can.
        canZoom = w && w->canZoom && !w->reloading && !wm->offhandThrowing && !wm->isSwitching();
    }
    const FpsMovement* mv = GetComponent<FpsMovement>();
    zoomed = s.zoomHeld && canZoom && !(mv && mv->sprinting);
    if (s.usePressed) UseObject();
}

void FpsPlayer::ApplyDamage(float amount) {
    // Written as a negated comparison so that a NaN amount is refused too.
    if (!(amount > 0) || dead) return;
    hitPoints -= amount;
    damageTaken += amount;
    lastDamageTime = static_cast<float>(engine().time().time);
    lastDamageHasSource = false;
    // Raised here without waiting for Update, so further hits in the same frame are ignored.
    if (hitPoints <= 0) dead = true;
}

void FpsPlayer::ApplyDamageFrom(float amount, eng::Vec3 from) {
    if (!(amount > 0) || dead) return;
    // Must come before the two lines below, because ApplyDamage marks the damage as having no
    // source.
    ApplyDamage(amount);
    lastDamageFrom = from;
    lastDamageHasSource = true;
}

void FpsPlayer::HealPlayer(float amount) {
    if (!(amount > 0) || dead) return;
    hitPoints = std::min(maxHitPoints, hitPoints + amount);
}

bool FpsPlayer::UseObject() {
    const ViewRay ray = ViewRayOf(engine(), transform());
    auto hit = RaycastIgnoring(engine(), ray.origin, ray.direction, useRange, &gameObject());
    if (!hit) return false;
    // The NPC's colliders may sit on a child; its controller is on the body's object.
    for (eng::GameObject* obj : {hit->object, hit->rigidbodyObject}) {
        if (!obj) continue;
        NpcController* npc = obj->GetComponent<NpcController>();
        // A missing or disabled controller lets the search go on to the rigidbody's object; an
        // enabled one that refuses the command ends it.
        if (!npc || !npc->NpcComponent().enabled()) continue;
        if (!npc->AcceptsUseCommand()) return false;
        npc->CommandNPC();
        ++useCount;
        return true;
    }
    return false;
}

}  // namespace shooter
