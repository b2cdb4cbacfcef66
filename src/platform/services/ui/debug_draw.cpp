/*
 * Collects shapes in one list while a frame runs and publishes them at its end by swapping that
 * list with the finished one. Components' gizmo callbacks and other callers record through the
 * same draw functions, so the shapes stay in call order.
 */
#include "platform/services/ui/debug_draw.h"

#include <algorithm>

namespace eng {

void DebugDraw::SetEnabled(bool on) {
    enabled_ = on;
    if (!on) {
        current_.clear();
        last_.clear();
    }
}

void DebugDraw::DrawSphere(Vec3 center, float radius) {
    if (!enabled_) return;
    current_.push_back({DebugShape::Kind::Sphere, color_, center, center, radius});
}

void DebugDraw::DrawLine(Vec3 from, Vec3 to) {
    if (!enabled_) return;
    current_.push_back({DebugShape::Kind::Line, color_, from, to, 0});
}

void DebugDraw::AfterLateUpdate(double) {
    if (!enabled_) return;
    std::vector<Component*> callees;
    for (const TypeInfo* kind : TypeRegistry::Global().all())
        if (kind->hasGizmos) engine_.objects().ForEachComponent(*kind, [&](Component* c) { callees.push_back(c); });
    // Components were gathered kind by kind; sorting by serial gives one order across kinds.
    std::sort(callees.begin(), callees.end(),
              [](const Component* a, const Component* b) { return a->serial() < b->serial(); });
    for (Component* c : callees) {
        // Tested right before the call, so a component that an earlier callback disabled is
        // skipped.
        if (!c->isActiveAndEnabled()) continue;
        color_ = Color::White();
        c->OnDrawGizmos();
    }
    color_ = Color::White();
    last_.swap(current_);
    current_.clear();
}

}  // namespace eng
