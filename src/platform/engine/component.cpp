#include "platform/engine/component.h"

#include "platform/engine/engine.h"

namespace eng {

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    engine().OnComponentEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (destroyRequested_ || !object_->activeInHierarchy()) {
        // A routine cannot run on an inactive object; it would never be resumed.
        engine().log().Warning("Coroutine couldn't be started because the object '" + object_->name() +
                               "' is inactive");
        return {};
    }
    // Prune finished handles before the list would grow, so it stays short
    // for long-lived components and a component that keeps starting short
    // routines (a shot, a turn) reuses its storage instead of allocating.
    if (!routines_.empty() && routines_.size() == routines_.capacity()) {
        RoutineScheduler& s = engine().routines();
        std::erase_if(routines_, [&](RoutineHandle h) { return !s.IsRunning(h); });
    }
    RoutineHandle h = engine().routines().Start(std::move(routine), this);
    if (engine().routines().IsRunning(h)) routines_.push_back(h);
    return h;
}

RoutineHandle Component::StartRoutine(std::string_view name) {
    const RoutineInfo* r = type_->FindRoutine(name);
    if (!r) {
        engine().log().Error("Coroutine '" + std::string(name) + "' couldn't be started: " + type_->name +
                             " has no routine of that name");
        return {};
    }
    return StartRoutine(r->start(*this));
}

void Component::StopRoutine(RoutineHandle h) { engine().routines().Stop(h); }

void Component::StopAllRoutines() {
    std::vector<RoutineHandle> list;
    list.swap(routines_);
    for (RoutineHandle h : list) engine().routines().Stop(h);
}

ObjectRef::ObjectRef(const GameObject* obj) {
    if (obj) {
        slots_ = &obj->engine().objects().objects_;
        id_ = obj->id();
    }
}

ComponentRefBase::ComponentRefBase(const Component* c) {
    if (c) {
        slots_ = &c->engine().objects().components_;
        index_ = c->componentIndex_;
        generation_ = c->componentGeneration_;
    }
}

}  // namespace eng
