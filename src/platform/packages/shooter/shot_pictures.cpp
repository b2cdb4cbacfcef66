#include "platform/packages/shooter/shot_pictures.h"

#include <algorithm>
#include <cmath>

namespace shooter {

namespace {

eng::Vec2 Polar(float angle, float r) { return {0.5f + r * std::cos(angle), 0.5f + r * std::sin(angle)}; }

eng::Picture MuzzleFlash() {
    eng::Picture p;
    // Eight flame spikes round a hot core.
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * eng::kPi / 4 + 0.2f;
        const float len = (i % 2 == 0) ? 0.5f : 0.34f;
        p.Triangle(Polar(a - 0.2f, 0.12f), Polar(a + 0.2f, 0.12f), Polar(a, len), {1, 0.62f, 0.15f, 0.85f});
    }
    p.Ellipse({0.22f, 0.22f}, {0.78f, 0.78f}, {1, 0.7f, 0.2f, 0.75f});
    p.Ellipse({0.32f, 0.32f}, {0.68f, 0.68f}, {1, 0.9f, 0.5f, 0.95f});
    p.Ellipse({0.41f, 0.41f}, {0.59f, 0.59f}, {1, 1, 0.92f, 1});
    return p;
}

eng::Picture HitMarker() {
    // Four short diagonal strokes round the crosshair, with a dark edge so
    // they read on snow and on shadow alike.
    eng::Picture p;
    const eng::Color edge{0, 0, 0, 0.6f}, face{1, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        const float a = eng::kPi / 4 + static_cast<float>(i) * eng::kPi / 2;
        const eng::Vec2 d{std::cos(a), std::sin(a)}, n{-d.y, d.x};
        auto stroke = [&](float inner, float outer, float half, eng::Color c) {
            const eng::Vec2 a0{0.5f + d.x * inner + n.x * half, 0.5f + d.y * inner + n.y * half};
            const eng::Vec2 a1{0.5f + d.x * inner - n.x * half, 0.5f + d.y * inner - n.y * half};
            const eng::Vec2 b0{0.5f + d.x * outer + n.x * half, 0.5f + d.y * outer + n.y * half};
            const eng::Vec2 b1{0.5f + d.x * outer - n.x * half, 0.5f + d.y * outer - n.y * half};
            p.Triangle(a0, a1, b0, c).Triangle(a1, b1, b0, c);
        };
        stroke(0.2f, 0.52f, 0.075f, edge);
        stroke(0.23f, 0.49f, 0.04f, face);
    }
    return p;
}

eng::Picture Scope() {
    // Black between the lens circle and the square, a thin ring and cross.
    eng::Picture p;
    constexpr int kSteps = 48;
    constexpr float kLens = 0.48f;
    const eng::Color black{1, 1, 1, 1};  // tinted by the image colour (black)
    auto onSquare = [](float a) {
        const float c = std::cos(a), s = std::sin(a);
        const float k = 0.5f / std::max(std::fabs(c), std::fabs(s));
        return eng::Vec2{0.5f + c * k * 1.01f, 0.5f + s * k * 1.01f};
    };
    // The fan twice over: one pass leaves faint seams between its triangles.
    for (int i = 0; i < 2 * kSteps; ++i) {
        const float a0 = 2 * eng::kPi * static_cast<float>(i) / kSteps;
        const float a1 = 2 * eng::kPi * static_cast<float>(i + 1) / kSteps;
        p.Triangle(Polar(a0, kLens), Polar(a1, kLens), onSquare(a0), black);
        p.Triangle(Polar(a1, kLens), onSquare(a1), onSquare(a0), black);
    }
    // The square's corners lie wholly outside the lens.
    p.Rect({0, 0}, {0.15f, 0.15f}, black).Rect({0.85f, 0}, {1, 0.15f}, black);
    p.Rect({0, 0.85f}, {0.15f, 1}, black).Rect({0.85f, 0.85f}, {1, 1}, black);
    // Fine cross hairs, thicker towards the edge.
    p.Rect({0.02f, 0.497f}, {0.98f, 0.503f}, black);
    p.Rect({0.497f, 0.02f}, {0.503f, 0.98f}, black);
    p.Rect({0.02f, 0.49f}, {0.3f, 0.51f}, black);
    p.Rect({0.7f, 0.49f}, {0.98f, 0.51f}, black);
    p.Rect({0.49f, 0.7f}, {0.51f, 0.98f}, black);
    return p;
}

}  // namespace

void AddShotPictures(eng::PictureCatalog& pictures) {
    if (!pictures.Has(kMuzzleFlashPicture)) pictures.Add(kMuzzleFlashPicture, MuzzleFlash());
    if (!pictures.Has(kHitMarkerPicture)) pictures.Add(kHitMarkerPicture, HitMarker());
    if (!pictures.Has(kScopePicture)) pictures.Add(kScopePicture, Scope());
}

}  // namespace shooter
