// FpsPlayer: the player's health, zoom, use action and weapon object, on the
// rig's root object (tagged "Player"). The level reads and writes `hitPoints`
// every frame (100 is full) and decides game over itself; this component only
// raises `dead` once the hit points reach 0, and clears it again when
// something (a revive) puts them back above 0.
//
// The use action casts a ray from the view; an NPC whose controller is
// enabled and accepts the use command (faction 1, following on use) gets
// `CommandNPC`, through the package's CommandableNpc interface.
#pragma once

#include "platform/engine/engine.h"

namespace shooter {

class WeaponsManager;
class FpsInput;

class FpsPlayer : public eng::Component {
public:
    float hitPoints = 100;     // 100 = full; may go below 0
    float maxHitPoints = 100;  // cap for HealPlayer
    eng::ObjectRef weaponObj;  // the object carrying the WeaponsManager
    // Set: the player object is meant to be a scene root. Clear: its parent
    // is meant to be the movement component's main object.
    bool rootDetached = true;
    float useRange = 2.5f;  // units from the view

    // Run-time state.
    bool zoomed = false;        // aiming with zoom this frame
    bool dead = false;          // hit points reached 0
    float lastDamageTime = -1;  // game time of the last damage taken, -1 never
    float damageTaken = 0;      // total since the rig was created
    eng::Vec3 lastDamageFrom;   // where the last damage with a source came from (world)
    bool lastDamageHasSource = false;
    int32_t useCount = 0;  // use actions that found an NPC to command

    static void Describe(eng::TypeBuilder<FpsPlayer>& t);
    void Start() override;
    void Update() override;

    // Takes `amount` hit points (ignored when not above 0 or already dead).
    void ApplyDamage(float amount);
    // The same, from a source at `from` (the HUD points the hurt marker at it).
    void ApplyDamageFrom(float amount, eng::Vec3 from);
    // Gives back `amount` hit points, up to maxHitPoints.
    void HealPlayer(float amount);
    // The use action; true when an NPC was commanded.
    bool UseObject();

    WeaponsManager* weaponsManager() const;

private:
    eng::Ref<FpsInput> input_;
};

}  // namespace shooter
