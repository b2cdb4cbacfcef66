/*
 * Fills the waypoint list on waking if it is empty, and translates between list indices and
 * transforms.
 */
#include "platform/packages/shooter/waypoint_group.h"

namespace shooter {

void WaypointGroup::Describe(eng::TypeBuilder<WaypointGroup>& t) { t.field("wayPoints", &WaypointGroup::wayPoints); }

void WaypointGroup::Awake() {
    if (!wayPoints.empty()) return;
    for (eng::GameObject* child : transform().children()) wayPoints.emplace_back(child);
}

eng::Transform* WaypointGroup::At(int index) const {
    // A removed object keeps its slot as null, so the indices of the others do not shift.
    if (index < 0 || index >= count()) return nullptr;
    eng::GameObject* obj = wayPoints[static_cast<size_t>(index)].get();
    return obj ? &obj->transform() : nullptr;
}

int WaypointGroup::IndexOf(const eng::Transform* placement) const {
    if (!placement) return -1;
    // With duplicates the first index wins: in A, B, A the answer for A is 0.
    for (int i = 0; i < count(); ++i)
        if (wayPoints[static_cast<size_t>(i)].get() == &placement->gameObject()) return i;
    return -1;
}

}  // namespace shooter
