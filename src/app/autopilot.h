// The autopilot: plays a level through the same input layers a player uses.
// It picks the nearest living creature in sight (dinosaurs and hostile
// enemies), turns to it at the profile's speed, walks to a range that suits the
// carried gun, leads a moving target, aims at the body or the head with the
// profile's error, fires, reloads an empty magazine, takes up another carried
// gun when the one in hand has no rounds left, backs off from a creature
// that comes too close, and on the end panels presses "Next" or revives (or
// gives the run up, when the profile says so or the gun has no rounds left).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/skill_profile.h"
#include "platform/core/math.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

namespace shooter {
class FpsInput;
class WeaponsManager;
}  // namespace shooter

namespace app {

class Autopilot {
public:
    // The default profile plays like the demo always has: instant and exact.
    explicit Autopilot(eng::Engine& engine, SkillProfile skill = {}, uint64_t seed = 1);
    // Call before each engine step.
    void Drive();

    int shots() const { return shots_; }
    int revives() const { return revives_; }
    int deaths() const { return deaths_; }
    int levelsAdvanced() const { return advanced_; }
    bool gaveUp() const { return gaveUp_; }  // died with revive off, or with no rounds left
    const SkillProfile& skill() const { return skill_; }

private:
    eng::GameObject* PickTarget(eng::GameObject& player, eng::GameObject& camera);
    void PressPanelButtons();
    void ReleaseAll();
    bool OutOfAmmo() const;
    // Presses the key that takes up a carried gun with rounds, when the
    // weapon in hand has none; false when no switch is wanted or possible.
    bool SwitchFromDryGun(shooter::WeaponsManager& weapons, const shooter::FpsInput& controls);
    eng::Vec3 AimPoint(eng::GameObject& target);
    float Gaussian();
    uint64_t NextRandom();

    eng::Engine& engine_;
    SkillProfile skill_;
    uint64_t rng_;
    std::vector<eng::GameObject*> enemies_;  // reused every frame
    eng::GameObject* hunting_ = nullptr;     // this frame's nearest living enemy, seen or not
    // The target being shot at, by serial (objects come and go), and what the
    // autopilot knows of it.
    uint64_t targetSerial_ = 0;
    eng::Vec3 targetLast_{};
    eng::Vec3 targetVelocity_{};
    double fireNotBefore_ = 0;
    bool aimHead_ = false;
    float errYaw_ = 0, errPitch_ = 0;  // this shot's aim error, degrees
    bool fireDown_ = false;
    std::string keyDown_;  // a key pressed last frame (reload, weapon switch), released on the next
    int shots_ = 0;
    int revives_ = 0;
    int deaths_ = 0;
    int advanced_ = 0;
    bool gaveUp_ = false;
    double panelSince_ = -1;
    std::string lastPanel_;
};

}  // namespace app
