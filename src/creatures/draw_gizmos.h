// DrawGizmos: marks its object with a solid red sphere of radius 1 in the
// scene view's debug drawing. Nothing happens in play.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace creatures {

class DrawGizmos : public eng::Component {
public:
    static constexpr float kRadius = 1;

    static void Describe(eng::TypeBuilder<DrawGizmos>&) {}
    void OnDrawGizmos() override;
};

}  // namespace creatures
