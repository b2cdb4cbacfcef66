// wayps: an empty marker component for waypoint objects; no behaviour.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace creatures {

class wayps : public eng::Component {
public:
    static void Describe(eng::TypeBuilder<wayps>& t);
};

}  // namespace creatures
