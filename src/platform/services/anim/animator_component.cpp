/*
 * Joins a state machine asset to a game object and to the behaviours its states name. Build
 * creates the behaviours and the machine, and Step advances the machine and then delivers the
 * exits it reported. The machine's listener only queues exits, so behaviours run after Update has
 * returned and may set parameters or swap the controller. During delivery, buildCount_ reveals
 * such a swap and retired_ keeps the replaced behaviours alive. Named setters warn once about a
 * missing controller or parameter.
 */
#include "platform/services/anim/animator_component.h"

#include <algorithm>

#include "platform/services/anim/animation_service.h"
#include "platform/engine/engine.h"

namespace eng {

bool Codec<AnimatorControllerRef>::Load(const Json& j, AnimatorControllerRef& out, CodecContext& ctx,
                                        std::string& err) {
    // Null and an empty string both mean "no controller", which is valid and clears the reference.
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        out = {};
        return true;
    }
    if (!j.is_string()) {
        err = "expected a state machine asset name, got " + j.dump();
        return false;
    }
    AnimationService* service = ctx.engine ? ctx.engine->service<AnimationService>() : nullptr;
    if (!service) {
        err = "state machine assets need the animation service: call InstallAnimService before loading data";
        return false;
    }
    std::string name = j.get<std::string>();
    // Loaded into a local first, so on failure `out` keeps what it held.
    auto asset = service->LoadController(name, err);
    if (!asset) return false;
    out.name = std::move(name);
    out.asset = std::move(asset);
    return true;
}

void AnimatorComponent::Describe(TypeBuilder<AnimatorComponent>& t) {
    t.field("controller", &AnimatorComponent::controller);
    t.op("SetInteger", &AnimatorComponent::SetInteger);
    t.op("SetBool", &AnimatorComponent::SetBool);
    t.op("SetFloat", &AnimatorComponent::SetFloat);
    t.op("SetTrigger", &AnimatorComponent::SetTrigger);
    t.op("ResetTrigger", &AnimatorComponent::ResetTrigger);
    t.op("GetInteger", &AnimatorComponent::OpGetInteger);
    t.op("GetBool", &AnimatorComponent::OpGetBool);
    t.op("GetFloat", &AnimatorComponent::OpGetFloat);
    t.op("IsInState", &AnimatorComponent::OpIsInState);
    t.property("currentState", &AnimatorComponent::currentState);
    t.property("normalizedTime", &AnimatorComponent::normalizedTime);
    t.property("isInTransition", &AnimatorComponent::isInTransition);
}

// With no asset, or after a failed Build, there is no machine. The getters then give 0, false or
// an empty name until SetController succeeds.
void AnimatorComponent::Awake() {
    if (!controller.asset) return;
    std::string err;
    if (!Build(&err)) engine().log().Error(err);
}

bool AnimatorComponent::SetController(std::string_view assetName, std::string* errOut) {
    std::string err;
    AnimatorControllerRef next;
    if (assetName.empty()) {
        controller = {};
        runtime_.reset();
        hasRuntime_ = false;
        // When a behaviour makes this call from OnStateExit, destroying the list would destroy the
        // object whose method is still running. Step frees the retired ones afterwards.
        if (dispatching_)
            for (auto& b : behaviours_) retired_.push_back(std::move(b));
        behaviours_.clear();
        // Counts as a rebuild too, so a Step that is delivering exits stops using the emptied
        // list.
        ++buildCount_;
        return true;
    }
    auto* service = engine().service<AnimationService>();
    if (!service) {
        err = "Animator on '" + gameObject().name() + "': call InstallAnimService before setting a controller";
    } else if (auto asset = service->LoadController(assetName, err)) {
        next.name = std::string(assetName);
        next.asset = std::move(asset);
    }
    // A missing service and a failed load both arrive here, with no asset and `err` filled in.
    if (!next.asset) {
        engine().log().Error(err);
        if (errOut) *errOut = err;
        return false;
    }
    // Build reads the controller member, so the new one must be in place first. If Build fails,
    // putting the old one back is enough, because Build changes no other member before its last
    // check has passed.
    AnimatorControllerRef old = std::move(controller);
    controller = std::move(next);
    if (!Build(&err)) {
        controller = std::move(old);
        engine().log().Error(err);
        if (errOut) *errOut = err;
        return false;
    }
    return true;
}

bool AnimatorComponent::Build(std::string* err) {
    // One behaviour instance per name the controller attaches anywhere.
    std::vector<std::pair<std::string, std::unique_ptr<StateBehaviour>>> made;
    for (const AnimStateDef& s : controller.asset->States()) {
        for (const std::string& b : s.behaviours) {
            // States that name the same behaviour share one instance, so whatever it stores is
            // shared between those states as well.
            if (std::any_of(made.begin(), made.end(), [&](const auto& m) { return m.first == b; })) continue;
            const StateBehaviourFactory* factory = StateBehaviourRegistry::Global().Find(b);
            if (!factory) {
                // LoadController checks this; a behaviour can only be missing if the
                // registry changed after the asset was cached.
                if (err)
                    *err = controller.asset->Source() + ": state '" + s.name + "': unknown state behaviour '" + b +
                           "' (register it with RegisterStateBehaviour)";
                return false;
            }
            made.emplace_back(b, (*factory)());
        }
    }
    // A behaviour that swaps the controller from OnStateExit must outlive its call.
    if (dispatching_)
        for (auto& b : behaviours_) retired_.push_back(std::move(b));
    behaviours_ = std::move(made);
    // Tells a Step further up the call stack that behaviours_ was replaced and its loops must end.
    ++buildCount_;
    // Replaces any earlier machine. The new one begins in its default state with default parameter
    // values; nothing is carried over.
    runtime_.emplace(controller.asset);
    hasRuntime_ = true;
    // Each new machine starts without a listener, so this is repeated on every Build. The queued
    // views point into the asset and are not copies, which is why Step holds on to the asset while
    // delivering.
    runtime_->SetStateExitListener(
        [this](std::string_view state, std::span<const std::string> names) {
            exited_.emplace_back(state, names);
            exitedAny_ = true;
        });
    // Another controller may have other parameters, so earlier warnings no longer apply.
    warned_.clear();
    return true;
}

// Needs an existing machine, since runtime_ is dereferenced without a test.
void AnimatorComponent::Step(float dt) {
    // exited_ is empty here: only this call's Update fills it, and it is
    // emptied below before returning.
    runtime_->Update(dt);
    if (!exitedAny_) return;
    exitedAny_ = false;
    // A behaviour may swap the controller: keep the names' owner alive.
    std::shared_ptr<const AnimatorController> keep = controller.asset;
    // If a behaviour swaps or clears the controller, the counts differ and every loop runs out.
    // Exits of the old machine not yet delivered are dropped, and the new behaviours never receive
    // them.
    const uint32_t build = buildCount_;
    dispatching_ = true;
    for (size_t i = 0; i < exited_.size() && build == buildCount_; ++i) {
        auto [state, names] = exited_[i];
        for (const std::string& name : names)
            for (size_t k = 0; k < behaviours_.size() && build == buildCount_; ++k)
                if (behaviours_[k].first == name) behaviours_[k].second->OnStateExit(*this, state);
    }
    dispatching_ = false;
    exited_.clear();
    // Comes after the loops because one of these objects may have been the one executing.
    retired_.clear();
}

Animator* AnimatorComponent::Runtime(std::string_view param) {
    if (!runtime_) {
        WarnOnce(param, "is set but the Animator has no controller");
        return nullptr;
    }
    // The pointer leads into runtime_ and is stale after the next Build or clearing, so callers
    // use it at once and do not keep it.
    return &*runtime_;
}

// Both kinds of problem share one list: a name already reported for lack of a controller is not
// reported again until a successful Build empties the list.
void AnimatorComponent::WarnOnce(std::string_view param, const char* problem) const {
    if (std::find(warned_.begin(), warned_.end(), param) != warned_.end()) return;
    warned_.emplace_back(param);
    engine().log().Warning("Animator on '" + gameObject().name() + "': parameter '" + std::string(param) + "' " +
                           problem);
}

namespace {
const char* kUnknownParam = "does not exist (or has another type) in its controller";
}

void AnimatorComponent::SetInteger(const std::string& name, int value) {
    // A null machine ends the test early, as Runtime has already given its own warning. The other
    // setters follow the same pattern.
    if (Animator* a = Runtime(name); a && !a->SetInt(name, value)) WarnOnce(name, kUnknownParam);
}
void AnimatorComponent::SetBool(const std::string& name, bool value) {
    if (Animator* a = Runtime(name); a && !a->SetBool(name, value)) WarnOnce(name, kUnknownParam);
}
void AnimatorComponent::SetFloat(const std::string& name, float value) {
    if (Animator* a = Runtime(name); a && !a->SetFloat(name, value)) WarnOnce(name, kUnknownParam);
}
void AnimatorComponent::SetTrigger(const std::string& name) {
    if (Animator* a = Runtime(name); a && !a->SetTrigger(name)) WarnOnce(name, kUnknownParam);
}
void AnimatorComponent::ResetTrigger(const std::string& name) {
    if (Animator* a = Runtime(name); a && !a->ResetTrigger(name)) WarnOnce(name, kUnknownParam);
}
// Unlike the setters, the getters stay silent: a missing machine, an unknown name or a wrong type
// gives 0 or false.
int AnimatorComponent::GetInteger(const std::string& name) const { return runtime_ ? runtime_->GetInt(name) : 0; }
bool AnimatorComponent::GetBool(const std::string& name) const { return runtime_ && runtime_->GetBool(name); }
float AnimatorComponent::GetFloat(const std::string& name) const { return runtime_ ? runtime_->GetFloat(name) : 0.0f; }

// Returns a copy, so the name stays valid after the controller is swapped.
std::string AnimatorComponent::currentState() const {
    return runtime_ ? std::string(runtime_->CurrentState().name) : std::string();
}
float AnimatorComponent::normalizedTime() const { return runtime_ ? runtime_->CurrentState().normalizedTime : 0.0f; }
// During a blend the source still counts as current, so asking for the target gives false until
// the blend completes.
bool AnimatorComponent::IsInState(const std::string& state) const {
    return runtime_ && runtime_->CurrentState().name == state;
}

}  // namespace eng
