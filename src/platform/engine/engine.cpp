/*
 * Drives one frame of the game and moves components through their lifecycle within it. Step
 * advances the clock, then runs pending starts, fixed steps, the update phases, service hooks and
 * removals in a set order. ActivateComponent and DeactivateComponent feed those passes by adding
 * components to the phase lists and the start queue or taking them out. A component stores its own
 * positions in these lists, so leaving is a direct write of null rather than a search, and running
 * loops keep their indexes. ProcessRemovals closes the gaps in the phase lists at the frame's end.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace eng {

namespace {
// The values index phases_ and each component's phaseIndex_, so their order must match both.
enum Phase { kUpdate = 0, kLateUpdate = 1, kFixedUpdate = 2 };
// Parts of the frame that are not a phase of components, for RunTimed.
enum FramePart { kStarts = 10, kRoutines, kRemovals };

bool KindUsesPhase(const TypeInfo& t, int phase) {
    switch (phase) {
        case kUpdate: return t.hasUpdate;
        case kLateUpdate: return t.hasLateUpdate;
        case kFixedUpdate: return t.hasFixedUpdate;
    }
    return false;
}
}  // namespace

namespace {
uint64_t NextEngineId() {
    static uint64_t next = 0;
    return ++next;
}
}  // namespace

Engine::Engine(const EngineConfig& config)
    : config_(config),
      instanceId_(NextEngineId()),
      prefs_(log_),
      random_(config.seed),
      routines_(time_.time),
      objects_(*this),
      loader_(*this) {
    log_.SetEcho(config.echoLog);
    std::filesystem::path prefsPath =
        config.prefsPath.empty() ? Preferences::DefaultPath() : std::filesystem::path(config.prefsPath);
    // The settings are read out of the preferences, so the file is opened first.
    prefs_.Open(prefsPath);
    settings_.Load(prefs_);
    loader_.ReadBuildList();
}

Engine::~Engine() {
    // Remove every object so components see OnDisable/OnDestroy while services
    // still exist; services go after.
    objects_.DestroyAll();
    serviceOrder_.clear();
}

// ---------------------------------------------------------------------------
// Frame

void Engine::Step(double unscaledDt) {
    // The load comes first so the new scene's objects start in this frame.
    loader_.RunPendingLoad();

    time_.frameCount++;
    time_.unscaledDeltaTime = unscaledDt;
    time_.unscaledTime += unscaledDt;
    time_.deltaTime = unscaledDt * time_.timeScale;
    time_.time += time_.deltaTime;
    // The first frame seeds the average; after that a new frame counts for a fifth: 0.02 followed
    // by 0.03 gives 0.022.
    time_.smoothDeltaTime =
        time_.frameCount == 1 ? time_.deltaTime : time_.smoothDeltaTime * 0.8 + time_.deltaTime * 0.2;

    gamepad_.Apply(input_, settings_, unscaledDt);
    input_.BeginFrame();
    if (profiling_) ++profile_.frames;
    RunTimed(kStarts, &FrameProfile::otherNs);
    RunFixedSteps();
    RunTimed(kUpdate, &FrameProfile::updateNs);
    RunTimed(kRoutines, &FrameProfile::routinesNs);
    RunServices(&EngineService::AfterUpdate, time_.deltaTime);
    RunTimed(kLateUpdate, &FrameProfile::lateUpdateNs);
    RunServices(&EngineService::AfterLateUpdate, time_.deltaTime);
    RunTimed(kRemovals, &FrameProfile::otherNs);
}

namespace {
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

void Engine::SetProfiling(bool on) {
    profiling_ = on;
    ResetProfile();
}

void Engine::ResetProfile() {
    profile_ = FrameProfile{};
    for (auto& s : serviceOrder_) profile_.serviceNs.emplace_back(s.get(), 0);
}

void Engine::RunTimed(int part, int64_t FrameProfile::*into) {
    const int64_t t0 = profiling_ ? NowNs() : 0;
    switch (part) {
        case kStarts: RunPendingStarts(); break;
        case kRoutines: routines_.ResumeDue(); break;
        case kRemovals: ProcessRemovals(); break;
        default: RunPhase(part); break;
    }
    if (profiling_) profile_.*into += NowNs() - t0;
}

void Engine::RunServices(void (EngineService::*hook)(double), double dt) {
    if (!profiling_) {
        for (auto& s : serviceOrder_) (s.get()->*hook)(dt);
        return;
    }
    // A service added since the last reset has no entry yet; starting over rebuilds the entries in
    // order but drops the times summed so far.
    if (profile_.serviceNs.size() != serviceOrder_.size()) ResetProfile();
    for (size_t i = 0; i < serviceOrder_.size(); ++i) {
        const int64_t t0 = NowNs();
        (serviceOrder_[i].get()->*hook)(dt);
        profile_.serviceNs[i].second += NowNs() - t0;
    }
}

void Engine::RunFixedSteps() {
    // Physics steps catch up with scaled time; at most kMaxFixedSteps per frame
    // so a long frame does not spiral (the time owed beyond them is dropped).
    constexpr int kMaxFixedSteps = 8;
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    const double frameDt = time_.deltaTime;
    // A 0.05 s frame with 0.02 s steps runs two and carries about 0.01 over; the small tolerance
    // keeps rounding error from delaying a step that is due.
    while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime && steps < kMaxFixedSteps) {
        // Hooks that read deltaTime during a step see the step length; the frame's value is put
        // back after the loop.
        time_.deltaTime = time_.fixedDeltaTime;
        RunTimed(kFixedUpdate, &FrameProfile::fixedUpdateNs);
        RunServices(&EngineService::FixedStep, time_.fixedDeltaTime);
        fixedAccumulator_ -= time_.fixedDeltaTime;
        ++steps;
    }
    if (steps == kMaxFixedSteps) fixedAccumulator_ = 0;
    time_.deltaTime = frameDt;
}

void Engine::RunPhase(int phase) {
    PhaseList& list = phases_[phase];
    const size_t n = list.items.size();  // components added during the pass wait for the next one
    // Goes by index because a hook may enable components, and the push into items can move its
    // storage.
    for (size_t i = 0; i < n; ++i) {
        Component* c = list.items[i];
        if (!c || !c->started_) continue;
        switch (phase) {
            case kUpdate: c->Update(); break;
            case kLateUpdate: c->LateUpdate(); break;
            case kFixedUpdate: c->FixedUpdate(); break;
        }
    }
}

void Engine::RunPendingStarts() {
    while (!pendingStart_.empty()) {
        // The queue is swapped out so that a Start can queue further components; the outer loop
        // starts those in this same frame.
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            if (!c) continue;
            c->pendingStartIndex_ = -1;
            // A component that is off, or whose removal was asked for before
            // its first frame, never starts (and so never runs a frame hook).
            if (c->started_ || c->destroyRequested_ || !c->isActiveAndEnabled()) continue;
            if (objects_.IsRemovalDue(*c, time_.time)) continue;
            c->started_ = true;
            c->Start();
        }
    }
}

// ---------------------------------------------------------------------------
// Lifecycle

void Engine::ActivateComponent(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // Checked after Awake, which may have switched the component off or already enabled it through
    // a nested call.
    if (c.enabled_ && !c.onEnableCalled_ && !c.destroyRequested_ && c.object_->activeInHierarchy_) {
        c.onEnableCalled_ = true;
        AddToPhases(c);
        c.OnEnable();
        if (!c.started_ && c.pendingStartIndex_ < 0) {
            c.pendingStartIndex_ = static_cast<int32_t>(pendingStart_.size());
            pendingStart_.push_back(&c);
        }
    }
}

void Engine::DeactivateComponent(Component& c) {
    if (!c.onEnableCalled_) return;
    // Cleared before OnDisable, so a nested call returns early and an OnEnable gets at most one
    // OnDisable.
    c.onEnableCalled_ = false;
    RemoveFromPhases(c);
    c.OnDisable();
}

void Engine::AddToPhases(Component& c) {
    for (int p = 0; p < 3; ++p) {
        if (!KindUsesPhase(*c.type_, p) || c.phaseIndex_[p] >= 0) continue;
        c.phaseIndex_[p] = static_cast<int32_t>(phases_[p].items.size());
        phases_[p].items.push_back(&c);
    }
}

void Engine::RemoveFromPhases(Component& c) {
    for (int p = 0; p < 3; ++p) {
        if (c.phaseIndex_[p] < 0) continue;
        // Leaves a hole instead of erasing: RunPhase may be walking this list, and the other
        // components' stored positions stay right.
        phases_[p].items[static_cast<size_t>(c.phaseIndex_[p])] = nullptr;
        ++phases_[p].holes;
        c.phaseIndex_[p] = -1;
    }
    // While RunPendingStarts works through its batch, the stored index can point into a newer
    // queue, so the entry is compared before it is cleared.
    if (c.pendingStartIndex_ >= 0 && static_cast<size_t>(c.pendingStartIndex_) < pendingStart_.size() &&
        pendingStart_[static_cast<size_t>(c.pendingStartIndex_)] == &c) {
        pendingStart_[static_cast<size_t>(c.pendingStartIndex_)] = nullptr;
    }
    c.pendingStartIndex_ = -1;
}

void Engine::OnComponentEnabledChanged(Component& c) {
    // On an inactive object only the flag changes; ActivateComponent reads it when it is called
    // later.
    if (!c.object_->registered_ || !c.object_->activeInHierarchy_) return;
    if (c.enabled_) ActivateComponent(c);
    else DeactivateComponent(c);
}

void Engine::ProcessRemovals() {
    // A removal's OnDestroy may ask for more removals; those happen now too.
    for (int guard = 0; guard < 16; ++guard)
        if (!objects_.RemoveDue(time_.time)) break;
    // Survivors slide down in order and get their new positions: in [A, null, B], B moves from 2
    // to 1. Stale positions would make RemoveFromPhases blank another component.
    for (PhaseList& p : phases_) {
        if (p.holes == 0) continue;
        size_t w = 0;
        for (size_t r = 0; r < p.items.size(); ++r) {
            Component* c = p.items[r];
            if (!c) continue;
            for (int k = 0; k < 3; ++k)
                if (&phases_[k] == &p) c->phaseIndex_[k] = static_cast<int32_t>(w);
            p.items[w++] = c;
        }
        p.items.resize(w);
        p.holes = 0;
    }
}

}  // namespace eng
