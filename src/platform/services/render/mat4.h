// Column-major 4x4 matrices for the renderer, in the engine's left-handed
// frame: view space looks down +Z, clip depth maps near..far to -1..1 (GL).
#pragma once

#include "platform/core/math.h"

namespace eng {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[col*4+row]

    static Mat4 Identity() { return {}; }
    static Mat4 Translation(Vec3 t);
    static Mat4 Rotation(Quat q);
    static Mat4 Scaling(Vec3 s);
    static Mat4 TRS(Vec3 t, Quat q, Vec3 s);
    // Vertical field of view in degrees; aspect is width / height.
    static Mat4 Perspective(float fovYDeg, float aspect, float nearClip, float farClip);
    static Mat4 Orthographic(float left, float right, float bottom, float top, float nearClip, float farClip);
    // The inverse of a rigid placement: world to the space of (position, rotation).
    static Mat4 View(Vec3 position, Quat rotation);

    Mat4 operator*(const Mat4& o) const;
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 TransformVector(Vec3 v) const;
    // Clip-space position before the divide, as x, y, z, w.
    void TransformClip(Vec3 p, float out[4]) const;
    Vec3 Column(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }
    // General inverse; returns the identity for a singular matrix.
    Mat4 Inverse() const;
};

}  // namespace eng
