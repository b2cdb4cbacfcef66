/*
 * Keeps one weapon of the list in hand and turns each frame's sampled input into switches, throws,
 * strikes and trigger calls. Switching goes through SelectWeapon, which releases the old weapon,
 * moves currentWeaponIndex, stamps switchTime and leaves one weapon object active. Update advances
 * timers and weapons before it reads input, and passes the trigger on only when neither the ready
 * time nor an off-hand throw holds it back. ShowHitEffect stands apart from that loop and places
 * the effect for one ray hit.
 */
#include "platform/packages/shooter/weapons_manager.h"

#include "platform/packages/shooter/fps_input.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/grenade_weapon.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/packages/shooter/weapon_hit.h"

namespace shooter {

void WeaponsManager::Describe(eng::TypeBuilder<WeaponsManager>& t) {
    t.field("weaponOrder", &WeaponsManager::weaponOrder);
    t.field("startingWeaponIndex", &WeaponsManager::startingWeaponIndex);
    t.field("offhandGrenade", &WeaponsManager::offhandGrenade);
    t.field("meleeWeaponIndex", &WeaponsManager::meleeWeaponIndex);
    t.field("offhandThrowTime", &WeaponsManager::offhandThrowTime);
    t.field("hitEffect", &WeaponsManager::hitEffect);
    t.field("fleshHitEffect", &WeaponsManager::fleshHitEffect);
    t.state("currentWeaponIndex", &WeaponsManager::currentWeaponIndex);
    t.state("switchTime", &WeaponsManager::switchTime);
    t.state("offhandThrowing", &WeaponsManager::offhandThrowing);
    t.state("offhandEndTime", &WeaponsManager::offhandEndTime);
    t.op("SelectWeapon", &WeaponsManager::SelectWeapon);
    t.op("NextWeapon", &WeaponsManager::NextWeapon);
    t.op("Reload", &WeaponsManager::Reload);
    t.op("ThrowGrenade", &WeaponsManager::ThrowGrenade);
    t.op("Melee", &WeaponsManager::Melee);
}

// The index check covers -1, the value before the first selection. An entry inside the list can
// still hold an empty reference, so callers test the result for null.
Weapon* WeaponsManager::currentWeapon() const {
    if (currentWeaponIndex < 0 || currentWeaponIndex >= static_cast<int32_t>(weaponOrder.size())) return nullptr;
    return weaponOrder[static_cast<size_t>(currentWeaponIndex)].get();
}

int32_t WeaponsManager::carriedCount() const {
    int32_t n = 0;
    for (const auto& w : weaponOrder) n += (w && w->carried) ? 1 : 0;
    return n;
}

void WeaponsManager::Start() {
    // With nothing assigned, the list is scanned for an entry whose object carries a
    // GrenadeWeapon; the scan does not stop at the first, so the last such entry wins.
    if (!offhandGrenade)
        for (const auto& w : weaponOrder)
            if (w)
                if (GrenadeWeapon* g = w->GetComponent<GrenadeWeapon>()) offhandGrenade = g;
    // The gun lock sets the starting index and carried flags when the level is
    // created, before this first frame.
    if (!SelectWeapon(startingWeaponIndex)) {
        for (int32_t i = 0; i < static_cast<int32_t>(weaponOrder.size()); ++i)
            if (SelectWeapon(i)) break;
    }
    if (currentWeaponIndex < 0) ShowOnly(-1);
}

void WeaponsManager::ShowOnly(int32_t index) {
    for (int32_t i = 0; i < static_cast<int32_t>(weaponOrder.size()); ++i)
        if (Weapon* w = weaponOrder[static_cast<size_t>(i)].get()) w->gameObject().SetActive(i == index);
}

// An entry already in hand reports success without a new switchTime, so choosing it again costs no
// ready time. For a real change the old weapon's reload and trigger are let go first, because
// currentWeapon() follows the index and ShowOnly deactivates the old object.
bool WeaponsManager::SelectWeapon(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(weaponOrder.size())) return false;
    Weapon* next = weaponOrder[static_cast<size_t>(index)].get();
    if (!next || !next->carried) return false;
    if (index == currentWeaponIndex) return true;
    if (Weapon* old = currentWeapon()) {
        old->CancelReload();
        old->TriggerUpdate(false, false);
    }
    currentWeaponIndex = index;
    switchTime = now();
    ShowOnly(index);
    return true;
}

bool WeaponsManager::NextWeapon() {
    const int32_t n = static_cast<int32_t>(weaponOrder.size());
    for (int32_t step = 1; step < n; ++step) {
        // With entry 3 of 5 in hand the steps try 4, 0, 1 and 2; SelectWeapon turns down the empty
        // and uncarried ones.
        const int32_t i = ((currentWeaponIndex < 0 ? 0 : currentWeaponIndex) + step) % n;
        if (SelectWeapon(i)) return true;
    }
    return false;
}

bool WeaponsManager::isSwitching() const {
    const Weapon* w = currentWeapon();
    // A switch at 10 s to a weapon with a ready time of 0.4 s counts as switching until 10.4 s.
    return w && now() < switchTime + w->readyTime;
}

bool WeaponsManager::Reload() {
    Weapon* w = currentWeapon();
    return w && w->Reload();
}

bool WeaponsManager::ThrowGrenade() {
    GrenadeWeapon* g = offhandGrenade.get();
    if (!g || offhandThrowing) return false;
    if (!g->Throw()) return false;
    offhandThrowing = true;
    offhandEndTime = now() + offhandThrowTime;
    return true;
}

bool WeaponsManager::Melee() {
    if (meleeWeaponIndex < 0 || meleeWeaponIndex >= static_cast<int32_t>(weaponOrder.size())) return false;
    Weapon* knife = weaponOrder[static_cast<size_t>(meleeWeaponIndex)].get();
    return knife && knife->melee && knife->Fire();
}

void WeaponsManager::Update() {
    const float t = now();
    // Expiring the throw before input is read lets the weapon fire in the very frame the time runs
    // out.
    if (offhandThrowing && t >= offhandEndTime) offhandThrowing = false;
    if (meleeWeaponIndex >= 0 && meleeWeaponIndex < static_cast<int32_t>(weaponOrder.size()))
        if (Weapon* knife = weaponOrder[static_cast<size_t>(meleeWeaponIndex)].get(); knife && knife != currentWeapon())
            knife->Tick();  // an off-hand strike finishes even while another weapon is in hand
    Weapon* w = currentWeapon();
    if (w) w->Tick();

    FpsPlayer* player = gameObject().GetComponentInParent<FpsPlayer>();
    FpsInput* in = player ? player->GetComponent<FpsInput>() : nullptr;
    if (!in || (player && player->dead)) {
        // Without input, or with the player dead, the trigger is released so that an automatic
        // weapon is not left with it held.
        if (w) w->TriggerUpdate(false, false);
        return;
    }
    const FpsInput::State& s = in->Sample();
    if (s.selectSlot >= 0) {
        int32_t slot = s.selectSlot;
        for (int32_t i = 0; i < static_cast<int32_t>(weaponOrder.size()); ++i) {
            const Weapon* c = weaponOrder[static_cast<size_t>(i)].get();
            // Slots count carried weapons only, from 0: with entries 1, 3 and 5 carried, slot 1
            // passes entry 1, drops to 0 and picks entry 3.
            if (c && c->carried && slot-- == 0) {
                SelectWeapon(i);
                break;
            }
        }
    }
    if (s.nextWeaponPressed) NextWeapon();
    if (s.grenadePressed) ThrowGrenade();
    if (s.meleePressed) Melee();
    // Read again, since the keys above may have changed the weapon in hand.
    w = currentWeapon();
    if (!w) return;
    if (s.reloadPressed) w->Reload();
    const bool ready = !isSwitching() && !offhandThrowing;
    // A press that came while the weapon was not ready fires once it is, if still held.
    const bool pressed = s.firePressed || (ready && s.fireHeld && !wasFiring_);
    if (ready) w->TriggerUpdate(s.fireHeld, pressed);
    else w->TriggerUpdate(false, false);
    // Held while not ready is stored as false, which is what makes the first ready frame count as
    // a new press.
    wasFiring_ = ready && s.fireHeld;
}

}  // namespace shooter

namespace shooter {

bool WeaponsManager::IsCreature(const eng::GameObject* struck, const eng::GameObject* body) {
    const auto takesHits = [](const eng::GameObject* o) { return o && o->GetComponent<WeaponHitReceiver>(); };
    return takesHits(struck) || takesHits(body);
}

void WeaponsManager::ShowHitEffect(const eng::RaycastHit& hit) {
    const bool flesh = IsCreature(hit.object, hit.rigidbodyObject);
    const eng::TemplateRef& effect = flesh ? fleshHitEffect : hitEffect;
    if (effect.empty()) return;
    std::string err;
    const eng::Quat facing = eng::Quat::LookRotation(hit.normal);
    // Placed 0.02 units out along the normal so the effect does not lie in the surface itself.
    eng::GameObject* made = engine().loader().Instantiate(effect, hit.point + hit.normal * 0.02f, facing, &err);
    if (!made) {
        engine().log().Error("WeaponsManager on '" + gameObject().name() + "': hit effect '" + effect.name +
                             "': " + err);
        return;
    }
    // Blood stays on the wound as the creature runs, turns and falls.
    if (flesh && hit.object) made->transform().SetParent(&hit.object->transform(), true);
}

}  // namespace shooter
