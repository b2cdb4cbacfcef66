// Animator controller: the shared, immutable definition of one animation state
// machine (parameters, states, transitions), loaded from JSON. Many `Animator`s
// (one per animated object) share one controller. Relies on eng_core only.
//
// Keep in sync with assets/anim/*.json. File format:
//
//   {
//     "parameters": [
//       {"name": "AnimState", "type": "int",     "default": 0},
//       {"name": "speed",     "type": "float",   "default": 1.5},
//       {"name": "die",       "type": "bool",    "default": false},
//       {"name": "Attack",    "type": "trigger"}
//     ],
//     "defaultState": "Idle",
//     "states": [
//       {"name": "Idle", "length": 2.0, "loop": true},
//       {"name": "Attack", "length": 1.2, "speed": 1.0, "clip": "dino_bite",
//        "behaviours": ["AnimationFinish"]}
//     ],
//     "transitions": [
//       {"from": "Idle", "to": "Attack", "duration": 0.1,
//        "conditions": [{"param": "AnimState", "mode": "equals", "value": 3}]},
//       {"from": "AnyState", "to": "Die",
//        "conditions": [{"param": "die", "mode": "if"}]},
//       {"from": "Attack", "to": "Idle", "exitTime": 0.95}
//     ]
//   }
//
// Parameters: "type" is int | float | bool | trigger; "default" is optional
// (0, 0.0, false; triggers always start unset).
// States: "length" is the clip length in seconds (> 0); "loop" (default false),
// "speed" (playback rate, >= 0, default 1), "clip" (the clip the renderer
// samples, default the state name) and "behaviours" (names the engine notifies
// when the machine leaves the state) are optional. "AnyState" is reserved.
// Transitions: "from" is a state or "AnyState"; "to" a state. "conditions" all
// must hold; each names a declared "param" and a "mode":
//   equals | notEquals | greater | less   with a numeric "value" (int, float;
//                                          an int parameter needs a whole value
//                                          that fits an int, compared exactly)
//   if | ifNot                            (bool; triggers take only "if")
// "exitTime" is the normalized time of the source state from which the
// transition may fire (a looping state fires each cycle as it passes that
// point); giving it implies "hasExitTime": true, and "hasExitTime": true with no
// exitTime means 1.0 (the end of the first cycle). "duration" is the blend time in seconds (default 0: an
// instant switch). "canTransitionToSelf" (default false) lets an AnyState
// transition restart the state it would enter; it is off so that a parameter
// held at the same value does not restart the state every frame.
// A transition must have a condition or an exit time, or it would fire every
// frame. Unknown fields are errors, so typos do not silently fall back.
// Transitions are tried in file order, AnyState ones before those of the state.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace eng {

// Bad controller data. The message names the source, the object and the field.
class AnimDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class AnimParamType : uint8_t { Int, Float, Bool, Trigger };
const char* AnimParamTypeName(AnimParamType type);  // "int", "float", "bool", "trigger"

enum class AnimConditionMode : uint8_t { Equals, NotEquals, Greater, Less, If, IfNot };

struct AnimParamDef {
    std::string name;
    AnimParamType type = AnimParamType::Int;
    float defaultFloat = 0;  // int and float parameters
    int defaultInt = 0;
    bool defaultBool = false;  // bool parameters; triggers start unset
};

struct AnimCondition {
    int param = -1;  // index into parameters
    AnimConditionMode mode = AnimConditionMode::If;
    float threshold = 0;  // numeric modes; an int parameter compares as int ...
    int intThreshold = 0;  // ... against this, the value exactly
};

struct AnimStateDef {
    std::string name;
    std::string clip;
    float lengthSeconds = 1;
    float speed = 1;
    bool loop = false;
    std::vector<std::string> behaviours;
};

struct AnimTransitionDef {
    static constexpr int kAnyState = -1;
    int from = kAnyState;  // state index, or kAnyState
    int to = 0;
    std::vector<AnimCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;         // normalized time of the source state
    float durationSeconds = 0;  // 0: switch at once
    bool canTransitionToSelf = false;
};

class AnimatorController {
public:
    // Throws AnimDataError; `source` (a file name) prefixes every message.
    static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& data, std::string_view source);
    static std::shared_ptr<const AnimatorController> Parse(std::string_view text, std::string_view source);
    static std::shared_ptr<const AnimatorController> LoadFile(const std::string& path);

    const std::string& Source() const { return source_; }
    const std::vector<AnimParamDef>& Parameters() const { return params_; }
    const std::vector<AnimStateDef>& States() const { return states_; }
    const std::vector<AnimTransitionDef>& Transitions() const { return transitions_; }
    int DefaultState() const { return defaultState_; }

    // -1 when absent. Linear scans: controllers hold a handful of entries.
    int ParamIndex(std::string_view name) const;
    int StateIndex(std::string_view name) const;

    // The transitions an Animator in `state` tries, in the order it tries them:
    // the AnyState ones (less those into `state` itself that may not restart
    // it), then the state's own; indices into Transitions().
    std::span<const int> Candidates(int state) const {
        const auto s = static_cast<size_t>(state);
        return {candidates_.data() + candidateStart_[s], candidates_.data() + candidateStart_[s + 1]};
    }

private:
    void ListCandidates();

    std::string source_;
    std::vector<AnimParamDef> params_;
    std::vector<AnimStateDef> states_;
    std::vector<AnimTransitionDef> transitions_;
    int defaultState_ = 0;
    std::vector<int> candidates_;          // every state's list, one after another
    std::vector<uint32_t> candidateStart_;  // state s: [start[s], start[s + 1])
};

}  // namespace eng
