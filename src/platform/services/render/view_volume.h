// Camera and light volumes: view-frustum culling and the fitted orthographic
// projection of the directional shadow.
#pragma once

#include "platform/services/render/mat4.h"
#include "platform/services/render/render_types.h"

namespace eng {

struct Frustum {
    float planes[6][4];  // ax + by + cz + d >= 0 inside, normalised

    static Frustum FromViewProj(const Mat4& viewProj);
    bool IsSphereVisible(Vec3 center, float radius) const;
};

struct ShadowView {
    Mat4 view;      // world to light space (looking along -sunDirection)
    Mat4 viewProj;  // world to the shadow map's clip space
    float halfExtent = 0;
};

// A square light volume `distance` across in front of the camera, snapped to
// whole shadow-map texels so shadow edges do not crawl as the camera moves.
ShadowView ComputeShadowView(const RenderCamera& camera, Vec3 sunDirection, float distance, int mapSize);

// True when a sphere overlaps the light volume (depth is unbounded towards
// the sun so tall casters outside the view still throw shadows into it).
bool IsInShadowVolume(const ShadowView& shadow, Vec3 center, float radius);

Mat4 CameraProjection(const RenderCamera& camera, float aspect);

}  // namespace eng
