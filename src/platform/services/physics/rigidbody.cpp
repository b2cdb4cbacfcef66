/*
 * Connects a scene object to its physics body. Enabling looks up the PhysicsService and registers;
 * the other calls are forwarded only while service_ and registered_ are both set. Settings made
 * earlier stay in the fields, while velocities set earlier are dropped.
 */
#include "platform/services/physics/rigidbody.h"

#include "platform/engine/engine.h"
#include "platform/services/physics/physics_service.h"

namespace eng {

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass);
    t.field("isKinematic", &Rigidbody::isKinematic);
    t.field("useGravity", &Rigidbody::useGravity);
    t.field("drag", &Rigidbody::drag);
    t.field("angularDrag", &Rigidbody::angularDrag);
    t.op("SetKinematic", &Rigidbody::SetKinematic);
    t.op("SetVelocity", &Rigidbody::SetVelocity);
    t.property("velocity", &Rigidbody::velocity);
}

void Rigidbody::OnEnable() {
    service_ = engine().service<PhysicsService>();
    if (service_) service_->Register(*this);
}

void Rigidbody::OnDisable() {
    if (service_) service_->Unregister(*this);
}

void Rigidbody::OnTransformChanged(Transform&) {
    // membersMoved_ keeps this body on movedGroups_ once, however many followers report a move
    // before the list is worked through.
    if (!service_ || !registered_ || membersMoved_) return;
    membersMoved_ = true;
    service_->movedGroups_.push_back(this);
}

void Rigidbody::SetRiderPoser(RiderPoser* poser, Vec3 reachCentre, float reach) {
    riderPoser_ = poser;
    riderReachCentre_ = reachCentre;
    riderReach_ = reach;
    if (service_ && registered_) service_->ApplyRiderPoser(*this);
}

void Rigidbody::SetKinematic(bool kinematic) {
    // Both values must match to return early. If a caller wrote the isKinematic field directly, it
    // already equals the argument while appliedKinematic_ does not, and the service must still be
    // told.
    if (isKinematic == kinematic && appliedKinematic_ == kinematic) return;
    isKinematic = kinematic;
    if (service_ && registered_) service_->ApplyKinematic(*this);
}

Vec3 Rigidbody::velocity() const { return service_ && registered_ ? service_->VelocityOf(*this, false) : Vec3{}; }

Vec3 Rigidbody::angularVelocity() const { return service_ && registered_ ? service_->VelocityOf(*this, true) : Vec3{}; }

void Rigidbody::SetVelocity(Vec3 v) {
    if (service_ && registered_) service_->SetVelocityOf(*this, v, false);
}

void Rigidbody::SetAngularVelocity(Vec3 v) {
    if (service_ && registered_) service_->SetVelocityOf(*this, v, true);
}

}  // namespace eng
