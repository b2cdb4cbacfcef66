// WaypointGroup: an ordered list of waypoint placements that NPCs patrol,
// indexed from 0. With no list in the data the group's own children are its
// waypoints, in child order.
#pragma once

#include <vector>

#include "platform/engine/engine.h"

namespace shooter {

class WaypointGroup : public eng::Component {
public:
    std::vector<eng::ObjectRef> wayPoints;

    static void Describe(eng::TypeBuilder<WaypointGroup>& t);
    void Awake() override;

    int count() const { return static_cast<int>(wayPoints.size()); }
    // Entry `index`; null when out of range or removed.
    eng::Transform* At(int index) const;
    // The index of `placement` in the list, -1 when absent.
    int IndexOf(const eng::Transform* placement) const;
};

}  // namespace shooter
