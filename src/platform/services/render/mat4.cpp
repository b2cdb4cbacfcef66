/*
 * Builds placement, view and projection matrices, multiplies and inverts them, and applies them to
 * points and directions. Points are column vectors, so in a product the right-hand matrix acts
 * first: projection * view * model. A new Mat4 starts as the identity, and the builders rely on
 * that by writing only the entries that differ. TransformPoint and TransformVector assume an
 * affine matrix, while TransformClip keeps the w that a projection needs.
 */
#include "platform/services/render/mat4.h"

#include <cmath>

namespace eng {

// The offset sits in column 3, which TransformPoint adds and TransformVector ignores.
Mat4 Mat4::Translation(Vec3 t) {
    Mat4 r;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// The columns of a rotation matrix are the images of the X, Y and Z axes, so rotating the three
// axes gives the matrix directly. View depends on these columns being unit length and
// perpendicular.
Mat4 Mat4::Rotation(Quat q) {
    Mat4 r;
    const Vec3 axes[3] = {q * Vec3::Right(), q * Vec3::Up(), q * Vec3::Forward()};
    for (int c = 0; c < 3; ++c) {
        r.m[c * 4 + 0] = axes[c].x;
        r.m[c * 4 + 1] = axes[c].y;
        r.m[c * 4 + 2] = axes[c].z;
    }
    return r;
}

// A zero component makes the matrix singular, and Inverse then gives back the identity.
Mat4 Mat4::Scaling(Vec3 s) {
    Mat4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

// Same result as Translation * Rotation * Scaling without the two multiplications. Scaling whole
// columns stretches along the object's own axes, before it is turned.
Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
    Mat4 r = Rotation(q);
    for (int row = 0; row < 3; ++row) {
        r.m[0 + row] *= s.x;
        r.m[4 + row] *= s.y;
        r.m[8 + row] *= s.z;
    }
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// Needs aspect above 0, a field of view between 0 and 180 degrees, and 0 < nearClip < farClip.
// With near 1 and far 3, m[10] is 2 and m[14] is -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 /
// 3 = 1.
Mat4 Mat4::Perspective(float fovYDeg, float aspect, float nearClip, float farClip) {
    // The cotangent of half the angle. At 90 degrees f is 1, so a point with y equal to z lands on
    // the top edge after the divide.
    const float f = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    Mat4 r;
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (farClip + nearClip) / (farClip - nearClip);
    // Copies view z into w, so the later divide shrinks things with distance. It is positive
    // because the view looks down +Z.
    r.m[11] = 1;
    r.m[14] = -2 * farClip * nearClip / (farClip - nearClip);
    // The identity left a 1 here; without clearing it, w would be z + 1.
    r.m[15] = 0;
    return r;
}

// The bottom row stays 0, 0, 0, 1, so w is 1 and size doesn't change with distance. Each pair of
// limits must differ. With near 0 and far 10, depth is 0.2 * z - 1, which runs from -1 to 1.
Mat4 Mat4::Orthographic(float left, float right, float bottom, float top, float nearClip, float farClip) {
    Mat4 r;
    r.m[0] = 2 / (right - left);
    r.m[5] = 2 / (top - bottom);
    r.m[10] = 2 / (farClip - nearClip);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(farClip + nearClip) / (farClip - nearClip);
    return r;
}

// Cheaper than Inverse, but only valid without scale: the transpose undoes a pure rotation and
// nothing else.
Mat4 Mat4::View(Vec3 position, Quat rotation) {
    // Transpose of the rotation, then the rotated negative translation.
    const Mat4 rot = Rotation(rotation);
    Mat4 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) r.m[c * 4 + row] = rot.m[row * 4 + c];
    // At this point r holds only the transposed rotation. The offset must be rotated too, so that
    // `position` itself maps to the origin.
    const Vec3 t = r.TransformVector(-position);
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// The result goes into a separate matrix, so multiplying a matrix by itself works.
Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

// Leaves out the bottom row and does no divide, so a perspective matrix needs TransformClip
// instead.
Vec3 Mat4::TransformPoint(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vec3 Mat4::TransformVector(Vec3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// With a Perspective matrix, w comes out as the view-space z, so it is zero or negative for points
// level with or behind the eye. Check it before dividing.
void Mat4::TransformClip(Vec3 p, float out[4]) const {
    for (int row = 0; row < 4; ++row) out[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
}

// Fills inv with the adjugate, the transposed cofactors, and then divides by the determinant.
// Unlike View, it copes with scale and projection.
Mat4 Mat4::Inverse() const {
    // Cofactor expansion (the MESA gluInvertMatrix layout).
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // Row 0 of the adjugate times column 0 of the matrix gives the determinant, so this must use
    // inv before the division.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // The limit is absolute, not relative to the entries: a uniform scale of 0.00005 has
    // determinant 1.25e-13 and counts as singular.
    if (std::fabs(det) < 1e-12f) return r;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

}  // namespace eng
