/*
 * Loads state machine assets through a cache keyed by name and steps the animation components once
 * a frame. AfterUpdate handles the animators first and the clip players second, and in each pass
 * it gathers the components into a reused vector before advancing them. The Describe functions
 * turn a component's state into Json. The console commands find an object by path and answer with
 * that Json or with an error.
 */
#include "platform/services/anim/animation_service.h"

#include <cctype>
#include <filesystem>

#include "platform/services/anim/animator_component.h"
#include "platform/services/anim/clip_animation.h"

namespace eng {

AnimationService::AnimationService(Engine& engine) : engine_(engine) {}

// The cache can be asked before the name is checked, because a name is only stored once it has
// passed every test below. On failure the result is null and `err` is filled in.
std::shared_ptr<const AnimatorController> AnimationService::LoadController(std::string_view name, std::string& err) {
    if (auto it = cache_.find(std::string(name)); it != cache_.end()) return it->second;
    // The name becomes part of a file path, so separators and dots are refused: "deer/run" fails
    // at the slash. The cast matters because isalnum is undefined for negative char values.
    for (char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-')) {
            err = "state machine asset name '" + std::string(name) + "' may only use letters, digits, '_' and '-'";
            return nullptr;
        }
    // An empty name has no characters for the loop above to refuse, so it needs its own test.
    if (name.empty()) {
        err = "no state machine asset named";
        return nullptr;
    }
    const std::string path =
        (std::filesystem::path(engine_.config().assetsRoot) / "anim" / (std::string(name) + ".json")).string();
    std::shared_ptr<const AnimatorController> asset;
    try {
        asset = AnimatorController::LoadFile(path);
    } catch (const AnimDataError& e) {
        err = e.what();
        return nullptr;
    }
    // One unknown behaviour rejects the whole asset before it reaches the cache. Behaviours
    // therefore have to be registered before the first load of an asset that names them.
    for (const AnimStateDef& s : asset->States())
        for (const std::string& b : s.behaviours)
            if (!StateBehaviourRegistry::Global().Find(b)) {
                err = path + ": state '" + s.name + "': unknown state behaviour '" + b +
                      "' (register it with RegisterStateBehaviour)";
                return nullptr;
            }
    // Later callers get this same const object, so all machines made from one name share a single
    // asset.
    cache_.emplace(std::string(name), asset);
    return asset;
}

// The test reads !(dt > 0) rather than dt <= 0 so that a NaN step is turned away too.
void AnimationService::AfterUpdate(double dt) {
    // Nothing moves at time scale 0, transitions included: a paused game keeps
    // its poses and its state machines exactly where they were.
    if (!(dt > 0)) return;
    const float step = static_cast<float>(dt);
    // The kind's info is dereferenced for the search, so the pass is skipped while that pointer is
    // null.
    if (const TypeInfo* kind = KindInfo<AnimatorComponent>::info) {
        animators_.clear();
        engine_.objects().ForEachComponent(
            *kind, [&](Component* c) { animators_.push_back(static_cast<AnimatorComponent*>(c)); });
        // Removal is deferred to the frame's end, so the pointers stay valid;
        // a behaviour may have disabled a later animator meanwhile (Advance
        // then does nothing).
        // Each animator is a cache miss in a horde; asking a few ahead
        // overlaps them.
        constexpr size_t kAhead = 8;
        const size_t n = animators_.size();
        // With 10 animators, step 0 prefetches number 8, step 1 prefetches number 9, and later
        // steps prefetch nothing. The first eight are advanced without a prefetch.
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) animators_[i + kAhead]->PrefetchAdvance();
            animators_[i]->Advance(step);
        }
    }
    if (const TypeInfo* kind = KindInfo<ClipAnimation>::info) {
        clipPlayers_.clear();
        engine_.objects().ForEachComponent(
            *kind, [&](Component* c) { clipPlayers_.push_back(static_cast<ClipAnimation*>(c)); });
        // The enabled state is read right before each step, not while gathering, so a player
        // disabled earlier in this pass is skipped.
        for (ClipAnimation* p : clipPlayers_)
            if (p->isActiveAndEnabled()) p->Advance(step);
    }
}

Json AnimationService::DescribeAnimator(const AnimatorComponent& a) {
    Json out;
    out["controller"] = a.controller.name;
    const Animator* m = a.animator();
    // Without a machine the answer still carries the same keys, so a reader need not test for
    // missing ones.
    if (!m) {
        out["state"] = "";
        out["normalizedTime"] = 0.0;
        out["nextState"] = nullptr;
        out["inTransition"] = false;
        out["params"] = Json::object();
        return out;
    }
    AnimStateInfo cur = m->CurrentState();
    out["state"] = std::string(cur.name);
    out["normalizedTime"] = cur.normalizedTime;
    out["inTransition"] = m->IsInTransition();
    out["nextState"] = m->IsInTransition() ? Json(std::string(m->NextState().name)) : Json();
    Json params = Json::object();
    const auto& defs = m->Controller().Parameters();
    for (size_t i = 0; i < defs.size(); ++i) {
        const int idx = static_cast<int>(i);
        // Each value is read with the getter of its own type, since a getter of another type would
        // just give 0 or false.
        switch (defs[i].type) {
            case AnimParamType::Int: params[defs[i].name] = m->GetInt(idx); break;
            case AnimParamType::Float: params[defs[i].name] = m->GetFloat(idx); break;
            case AnimParamType::Bool:
            case AnimParamType::Trigger: params[defs[i].name] = m->GetBool(idx); break;
        }
    }
    out["params"] = std::move(params);
    return out;
}

Json AnimationService::DescribeClips(const ClipAnimation& clips) {
    Json out;
    Json playing = Json::array(), all = Json::array();
    // Every clip goes into the full list, and a playing one is also named in the short list.
    for (const ClipState& c : clips.player().Clips()) {
        if (c.playing) playing.push_back(c.def.name);
        all.push_back({{"name", c.def.name}, {"time", c.timeSeconds}, {"weight", c.weight}, {"playing", c.playing}});
    }
    out["playing"] = std::move(playing);
    out["clips"] = std::move(all);
    return out;
}

void RegisterAnimKinds() {
    RegisterKind<AnimatorComponent>("Animator");
    RegisterKind<ClipAnimation>("ClipAnimation");
}

namespace {

// A null result always comes with out["error"] set, so the commands only have to return false.
// Only the first word is used; further words are ignored.
template <class T>
T* ConsoleTarget(Engine& engine, const std::vector<std::string>& words, const char* command, const char* kind,
                 Json& out) {
    if (words.empty()) {
        out["error"] = std::string("usage: ") + command + " OBJECT";
        return nullptr;
    }
    GameObject* obj = engine.objects().FindByPath(words[0]);
    if (!obj) {
        out["error"] = "no object '" + words[0] + "'";
        return nullptr;
    }
    T* c = obj->GetComponent<T>();
    if (!c) out["error"] = "object '" + words[0] + "' has no " + kind;
    return c;
}

}  // namespace

AnimationService& InstallAnimService(Engine& engine) {
    RegisterAnimKinds();
    AnimationService& service = engine.AddService(std::make_unique<AnimationService>(engine));
    // Both commands capture the engine by reference, so they must not be run after it is gone.
    engine.AddConsoleCommand("anim", [&engine](const std::vector<std::string>& words, std::string_view, Json& out) {
        auto* a = ConsoleTarget<AnimatorComponent>(engine, words, "anim", "Animator", out);
        if (!a) return false;
        out.update(AnimationService::DescribeAnimator(*a));
        return true;
    });
    engine.AddConsoleCommand("clips", [&engine](const std::vector<std::string>& words, std::string_view, Json& out) {
        auto* c = ConsoleTarget<ClipAnimation>(engine, words, "clips", "ClipAnimation", out);
        if (!c) return false;
        out.update(AnimationService::DescribeClips(*c));
        return true;
    });
    return service;
}

}  // namespace eng
