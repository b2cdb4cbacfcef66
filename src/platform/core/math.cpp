/*
 * Works out angles, eased movement and quaternion rotations from plain values. No state is kept
 * here: the spring functions read and update a velocity that the caller holds and must pass back
 * on the next step. Angle versions reduce to the plain scalar ones by first restating the target
 * as the current angle plus the shortest difference. Rotating, blending and comparing quaternions
 * rely on unit length, which the functions building them from an axis or a basis ensure.
 */
#include "platform/core/math.h"

#include <limits>

namespace eng {

float AngleBetween(Vec3 a, Vec3 b) {
    float denom = std::sqrt(LengthSquared(a) * LengthSquared(b));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the ratio just past 1 for parallel vectors, and acos would then return
    // NaN.
    float c = Clamp(Dot(a, b) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    t = Clamp01(t);
    return a + (b - a) * t;
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float len = Length(d);
    // The zero test matters when maxDelta is negative, which moves away from the target: it
    // prevents a division by zero.
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

// Critically damped spring (the usual closed-form approximation of exp(-wt)).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    // Returning here leaves velocity untouched and keeps a zero step out of the division below.
    if (deltaTime <= 0.0f) return current;
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // With x = 1 this gives 1 / 2.715 = 0.3683, against exp(-1) = 0.3679.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    if (maxSpeed >= 0.0f) {
        float maxChange = maxSpeed * smoothTime;
        // Limits the speed by pulling towards a nearer point: maxSpeed 10 and smoothTime 0.5 cap
        // the distance at 5. The real target is kept aside for the overshoot test.
        change = Clamp(change, -maxChange, maxChange);
    }
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    if (deltaTime <= 0.0f) return current;
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 originalTarget = target;
    if (maxSpeed >= 0.0f) {
        float maxChange = maxSpeed * smoothTime;
        float len = Length(change);
        // Capping the length rather than each component keeps the direction of travel.
        if (len > maxChange && len > 0.0f) change = change / len * maxChange;
    }
    target = current - change;
    Vec3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * decay;
    Vec3 output = target + (change + temp) * decay;
    // A positive dot product means the output lies beyond the target along the line of travel.
    if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

float Repeat(float t, float length) {
    if (length == 0.0f) return 0.0f;
    float r = t - std::floor(t / length) * length;
    // Rounding can land exactly on `length`; that is the same point as 0.
    return (r >= length || r < 0.0f) ? 0.0f : r;
}

float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    // From 10 to 350 the wrapped difference is 340, which becomes -20; exactly 180 stays positive.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float LerpAngle(float a, float b, float t) {
    float d = Repeat(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    // The result isn't wrapped: halfway from 350 to 10 is 360, not 0.
    return a + d * Clamp01(t);
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float d = DeltaAngle(current, target);
    // Within reach, the target is returned as the caller wrote it. Otherwise the result continues
    // from current without wrapping: 350 towards 10 gives 355 for a step of 5, and 370 for a step
    // of exactly 20, since the bounds are strict.
    if (-maxDelta < d && d < maxDelta) return target;
    return MoveTowards(current, current + d, maxDelta);
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

int FloorToInt(float v) {
    // NaN fails both range comparisons below, so it has to be caught before the cast.
    if (std::isnan(v)) return 0;
    double f = std::floor(static_cast<double>(v));
    if (f <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (f >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(f);
}

Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    // Expands q * v * inverse(q) into two cross products, valid only for a unit quaternion. A
    // quarter turn about Y takes (0, 0, 1) to (1, 0, 1) after the w term, and the last cross
    // product adds (0, 0, -1), leaving (1, 0, 0).
    Vec3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = Normalize(axis);
    if (LengthSquared(n) == 0.0f) return Identity();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) * AngleAxis(zDeg, Vec3::Forward());
}

Quat Normalize(Quat q) {
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len < 1e-12f) return Quat::Identity();
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Needs perpendicular unit axes. Each branch takes the root for a component that is well away from
// zero, so the divisions by s stay stable. A half turn about Y has trace -1 and m11 largest,
// giving s = 4 and q = (0, 1, 0, 0).
static Quat FromBasis(Vec3 r, Vec3 u, Vec3 f) {
    // Columns are the rotated right, up and forward axes.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Normalize(q);
}

Quat Quat::LookRotationOfBasis(Vec3 forward, Vec3 up) {
    Vec3 f = Normalize(forward);
    if (LengthSquared(f) == 0.0f) return Identity();
    Vec3 r = Cross(up, f);
    if (LengthSquared(r) < 1e-10f) {
        // Looking straight along `up`: pick any right axis perpendicular to f.
        r = Cross(Vec3::Forward(), f);
        // Reached when f also lies along the Z axis, so crossing with Forward gives nothing
        // usable.
        if (LengthSquared(r) < 1e-10f) r = Cross(Vec3::Right(), f);
    }
    r = Normalize(r);
    Vec3 u = Cross(f, r);
    return FromBasis(r, u, f);
}

Vec3 Quat::EulerAngles() const {
    // Inverse of q = qy * qx * qz. Rotation matrix entries follow from the axes.
    Vec3 f = (*this) * Vec3::Forward();
    Vec3 u = (*this) * Vec3::Up();
    Vec3 r = (*this) * Vec3::Right();
    float sx = Clamp(-f.y, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    // Near a pitch of 90 degrees either way, both arguments of each atan2 here shrink towards zero
    // and yaw can't be told from roll. Euler(90, 30, 10) therefore comes back as about (90, 20,
    // 0).
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(f.x, f.z);
        ez = std::atan2(r.y, u.y);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        ey = std::atan2(-r.z, r.x);
        ez = 0.0f;
    }
    return {Repeat(ex * kRad2Deg, 360.0f), Repeat(ey * kRad2Deg, 360.0f), Repeat(ez * kRad2Deg, 360.0f)};
}

Quat Slerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    float d = Dot(a, b);
    if (d < 0.0f) {
        // Negating all four components leaves the rotation the same but selects the shorter arc.
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(theta) approaches zero, so a straight blend, normalized
    // afterwards, replaces the division.
    if (d > 0.9995f) {
        Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return Normalize(q);
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float AngleBetween(Quat a, Quat b) {
    // The absolute value treats q and -q as one rotation. The dot product is the cosine of half
    // the angle, hence the doubling below.
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = AngleBetween(from, to);
    if (angle == 0.0f) return to;
    // A 30 degree step over a 90 degree gap becomes t = 1/3. A negative step is clamped to 0 by
    // Slerp, so it stays at from.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

}  // namespace eng
