/*
 * Builds the camera's and the sun's volumes and tests spheres against them. FromViewProj cuts a
 * combined view and projection matrix into the six planes that IsSphereVisible checks.
 * ComputeShadowView places a square orthographic box ahead of the camera, and IsInShadowVolume
 * works in the light space it returns. Results depend on the arguments alone; no state is kept
 * between calls.
 */
#include "platform/services/render/view_volume.h"

#include <cmath>

namespace eng {

namespace {

constexpr float kLightBackDistance = 250;  // how far towards the sun casters are caught

Quat LightRotation(Vec3 sun) {
    const Vec3 forward = -sun;
    // Within about 8 degrees of vertical, world up is nearly parallel to the light and fixes no
    // roll, so another axis stands in.
    const Vec3 up = std::fabs(forward.y) > 0.99f ? Vec3::Forward() : Vec3::Up();
    return Quat::LookRotation(forward, up);
}

}  // namespace

Frustum Frustum::FromViewProj(const Mat4& vp) {
    // Rows of the matrix combined per Gribb and Hartmann.
    auto row = [&](int r, int c) { return vp.m[c * 4 + r]; };
    Frustum f{};
    for (int i = 0; i < 6; ++i) {
        const int axis = i / 2;
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        float len = 0;
        for (int c = 0; c < 4; ++c) {
            f.planes[i][c] = row(3, c) + sign * row(axis, c);
            if (c < 3) len += f.planes[i][c] * f.planes[i][c];
        }
        len = std::sqrt(len);
        // Unit normals turn the plane equation into a distance in world units, which
        // IsSphereVisible can compare with a radius.
        for (int c = 0; c < 4; ++c) f.planes[i][c] /= len > 0 ? len : 1;
    }
    return f;
}

// A sphere just outside a corner may still pass, so the test errs towards drawing.
bool Frustum::IsSphereVisible(Vec3 p, float radius) const {
    for (const auto& pl : planes)
        if (pl[0] * p.x + pl[1] * p.y + pl[2] * p.z + pl[3] < -radius) return false;
    return true;
}

ShadowView ComputeShadowView(const RenderCamera& camera, Vec3 sunDirection, float distance, int mapSize) {
    const Vec3 sun = Length(sunDirection) < 1e-5f ? Vec3::Up() : Normalize(sunDirection);
    const Quat rotation = LightRotation(sun);
    const float half = distance * 0.5f;
    const Vec3 forward = camera.rotation * Vec3::Forward();
    const Vec3 flat = Normalize(Vec3{forward.x, 0, forward.z});
    const Vec3 focus = camera.position + flat * (half * 0.8f);

    // Snap the focus to the texel grid in light space.
    const Mat4 toLight = Mat4::View(Vec3{}, rotation);
    Vec3 ls = toLight.TransformPoint(focus);
    const float texel = distance / static_cast<float>(mapSize);
    // With `distance` 100 and a 2048 map, one step is about 0.049. Depth stays unsnapped, as it
    // shifts no texel sideways.
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    const Vec3 snapped = (rotation * ls);

    ShadowView s;
    s.halfExtent = half;
    s.view = Mat4::View(snapped - (rotation * Vec3::Forward()) * kLightBackDistance, rotation);
    // For `distance` 100 the far plane lies at 350, which is 100 past the focus.
    s.viewProj = Mat4::Orthographic(-half, half, -half, half, 0.1f, kLightBackDistance + half * 2) * s.view;
    return s;
}

bool IsInShadowVolume(const ShadowView& shadow, Vec3 center, float radius) {
    const Vec3 p = shadow.view.TransformPoint(center);
    const float h = shadow.halfExtent + radius;
    return std::fabs(p.x) <= h && std::fabs(p.y) <= h && p.z >= -radius;
}

Mat4 CameraProjection(const RenderCamera& camera, float aspect) {
    const float nearClip = std::max(camera.nearClip, 1e-3f);
    const float farClip = std::max(camera.farClip, nearClip * 2);
    return Mat4::Perspective(Clamp(camera.fovYDeg, 1.0f, 179.0f), aspect, nearClip, farClip);
}

}  // namespace eng
