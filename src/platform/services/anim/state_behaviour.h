// State behaviours: game code attached to states of an animation state
// machine in data ("behaviours": ["AnimationFinish"] on a state). Each
// AnimatorComponent makes one instance per behaviour name its controller
// attaches (shared by every state that lists the name) when the controller is
// loaded, and calls it when the machine leaves such a state.
//
// Names are registered once at start-up, like component kinds; a controller
// that names an unregistered behaviour fails to load, naming file and state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eng {

class AnimatorComponent;

class StateBehaviour {
public:
    virtual ~StateBehaviour() = default;
    // The machine has left `state` (the blend out of it finished). Runs after
    // the animator's advance for the frame, so parameters set here count from
    // the next frame.
    virtual void OnStateExit(AnimatorComponent& /*animator*/, std::string_view /*state*/) {}
};

using StateBehaviourFactory = std::function<std::unique_ptr<StateBehaviour>()>;

// Static data filled at start-up, like the component kinds.
class StateBehaviourRegistry {
public:
    static StateBehaviourRegistry& Global();
    // A second registration under the same name replaces the first.
    void Add(std::string name, StateBehaviourFactory factory);
    const StateBehaviourFactory* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    std::vector<std::pair<std::string, StateBehaviourFactory>> entries_;
};

template <class T>
void RegisterStateBehaviour(std::string name) {
    static_assert(std::is_base_of_v<StateBehaviour, T>, "a state behaviour derives from eng::StateBehaviour");
    StateBehaviourRegistry::Global().Add(std::move(name), [] { return std::unique_ptr<StateBehaviour>(new T()); });
}

}  // namespace eng
