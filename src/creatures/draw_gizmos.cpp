/*
 * Draws the marker through the debug drawing service, and does nothing where the engine has no
 * such service.
 */
#include "creatures/draw_gizmos.h"

#include "platform/services/ui/debug_draw.h"

namespace creatures {

void DrawGizmos::OnDrawGizmos() {
    eng::DebugDraw* draw = engine().service<eng::DebugDraw>();
    if (!draw) return;
    draw->SetColor(eng::Color::Red());
    draw->DrawSphere(transform().position(), kRadius);
}

}  // namespace creatures
