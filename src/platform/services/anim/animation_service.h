// The animation service: loads state machine assets (assets/anim/<name>.json,
// once per run) and, after Update every frame, advances every enabled
// "Animator" and "ClipAnimation" by the scaled frame time, so animation stands
// still while the time scale is 0. State-exit notifications go to the state
// behaviours right after each machine's advance.
//
// Console commands (registered by InstallAnimService):
//   anim OBJECT   -> {"state", "normalizedTime", "nextState", "inTransition",
//                     "controller", "params": {name: value}}
//   clips OBJECT  -> {"playing": [names], "clips": [{"name", "time", "weight", "playing"}]}
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/services/anim/animator_controller.h"
#include "platform/engine/engine.h"

namespace eng {

class AnimatorComponent;
class ClipAnimation;

class AnimationService : public EngineService {
public:
    explicit AnimationService(Engine& engine);

    // The asset under assets/anim/<name>.json, loaded on first use. Null with
    // `err` (naming the file, and the state for an unregistered behaviour) on
    // bad data; failures are not cached, so fixed data loads on the next try.
    std::shared_ptr<const AnimatorController> LoadController(std::string_view name, std::string& err);

    void AfterUpdate(double dt) override;

    // The console's answers, for tools and tests too.
    static Json DescribeAnimator(const AnimatorComponent& animator);
    static Json DescribeClips(const ClipAnimation& clips);

private:
    Engine& engine_;
    std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> cache_;
    // Reused each frame: a behaviour may disable or add animators mid-pass.
    std::vector<AnimatorComponent*> animators_;
    std::vector<ClipAnimation*> clipPlayers_;
};

// Registers "Animator" and "ClipAnimation".
void RegisterAnimKinds();
// Adds the AnimationService and its console commands.
AnimationService& InstallAnimService(Engine& engine);

}  // namespace eng
