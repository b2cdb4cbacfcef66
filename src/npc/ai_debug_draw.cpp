// AI: the debug-view markers — the NPC's feet, eye, aim (red when the line
// to it is blocked), target line, facing and width.
#include "npc/ai.h"
#include "platform/services/ui/debug_draw.h"

namespace npc {

void AI::OnDrawGizmos() {
    if (!drawDebugGizmos) return;
    eng::DebugDraw* draw = engine().service<eng::DebugDraw>();
    if (!draw) return;
    constexpr float r = 0.2f;
    const eng::Transform& self = transform();
    const eng::Vec3 pos = self.position();
    const eng::Vec3 up = self.up();
    // Uses the NPC's own up axis, while the red eye sphere below uses world up; the two points
    // coincide as long as the body is upright.
    const eng::Vec3 e = pos + up * eyeHeight;

    draw->SetColor(eng::Color::Yellow());
    draw->DrawSphere(pos, r);
    draw->SetColor(eng::Color::Red());
    draw->DrawSphere(pos + eng::Vec3{0, eyeHeight, 0}, r);

    // No layer mask is passed, so a red line does not prove that the sight ray, limited to
    // searchMask, is blocked too.
    const bool blocked = eng::Physics::Linecast(engine(), e, lastVisibleTargetPosition).has_value();
    draw->SetColor(blocked ? eng::Color::Red() : eng::Color::Green());
    draw->DrawLine(e, lastVisibleTargetPosition);
    draw->DrawSphere(lastVisibleTargetPosition, r);

    if (const eng::GameObject* t = target.get()) {
        draw->SetColor(eng::Color::Yellow());
        draw->DrawLine(e, t->transform().position() + up * targetEyeHeight);
    }

    draw->SetColor(eng::Color::Green());
    draw->DrawSphere(pos + self.forward() * 0.6f + up * eyeHeight, r);

    // Drawing also refreshes the member that the movement code uses. Without an agent the width is
    // 0 and both side markers fall on the eye point.
    agent = GetComponent<eng::NavAgent>();
    const float width = agent ? agent->radius : 0;
    const eng::Vec3 left = eng::Quat::AngleAxis(-90, eng::Vec3::Up()) * self.forward();
    draw->SetColor(eng::Color::Blue());
    draw->DrawSphere(e + left * width, r);
    draw->DrawSphere(e - left * width, r);
}

}  // namespace npc
