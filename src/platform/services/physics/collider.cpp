/*
 * Ties a component to the physics service and works out where its body sits. Enabling looks up the
 * service and registers, disabling unregisters. BodyPose joins the object's transform with the
 * kind's own offset, and bounds builds the world box on that pose.
 */
#include "platform/services/physics/collider.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/services/physics/physics_service.h"

namespace eng {

bool Bounds::Contains(Vec3 p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

void Collider::OnEnable() {
    service_ = engine().service<PhysicsService>();
    if (service_) service_->Register(*this);
}

void Collider::OnDisable() {
    if (service_) service_->Unregister(*this);
}

Vec3 Collider::bodyScale() const {
    if (!usesScale()) return {1, 1, 1};
    Vec3 s = transform().lossyScale();
    // Mirrored objects have negative scale, but sizes need the magnitude: -2 becomes 2.
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

physics::Pose Collider::BodyPose() const {
    const Transform& t = transform();
    const Quat r = followsRotation() ? t.rotation() : Quat::Identity();
    return {t.position() + r * BodyOffset(bodyScale()), r};
}

Bounds Collider::bounds() const {
    const physics::Pose pose = BodyPose();
    const Bounds local = LocalBounds(bodyScale());
    const Vec3 ax = pose.rotation * Vec3::Right(), ay = pose.rotation * Vec3::Up(),
               az = pose.rotation * Vec3::Forward();
    const Vec3 e = local.extents;
    // Sums how far each turned box axis reaches along world axis i: half sizes 3 on x and 1 on z,
    // turned 90 degrees about y, become 1 and 3.
    auto axis = [&](int i) { return std::fabs(ax[i]) * e.x + std::fabs(ay[i]) * e.y + std::fabs(az[i]) * e.z; };
    return {pose.position + pose.rotation * local.center, {axis(0), axis(1), axis(2)}};
}

physics::BodyId Collider::CreateBody(physics::PhysicsWorld& world, const physics::BodyDesc& desc) {
    return world.CreateBody(desc);
}

}  // namespace eng
