// DebugDraw: scene-view markers (solid spheres and lines) for the debug view.
//
// While the debug view is on (off by default), every frame after LateUpdate
// the service calls OnDrawGizmos() on each enabled component of an active
// object whose kind overrides it, in scene order, with the colour reset to
// white before each. Shapes drawn at any other time of the frame while the
// view is on are kept too. The shapes of the last finished frame stay
// available to the renderer and to tests until the next frame finishes; with
// the view off nothing is recorded and the last frame reads empty.
#pragma once

#include <vector>

#include "platform/engine/engine.h"

namespace eng {

struct DebugShape {
    enum class Kind : uint8_t { Sphere, Line };
    Kind kind = Kind::Sphere;
    Color color;
    Vec3 a;            // sphere centre, or line start
    Vec3 b;            // line end
    float radius = 0;  // sphere only
};

class DebugDraw : public EngineService {
public:
    explicit DebugDraw(Engine& engine) : engine_(engine) {}

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);

    void SetColor(Color c) { color_ = c; }
    Color color() const { return color_; }
    void DrawSphere(Vec3 center, float radius);
    void DrawLine(Vec3 from, Vec3 to);

    // Shapes of the last finished frame, in drawing order.
    const std::vector<DebugShape>& shapes() const { return last_; }

    void AfterLateUpdate(double dt) override;

private:
    Engine& engine_;
    bool enabled_ = false;
    Color color_ = Color::White();
    std::vector<DebugShape> current_, last_;
};

}  // namespace eng
