// The raycast vehicle of PhysicsWorld: Bullet's btRaycastVehicle on a chassis
// body, with wheel rays that see the world the way the service's queries do
// (layers, no triggers) and never the chassis itself.
//
// Bullet's wheels roll along up x axle. With the engine's Z mirrored at the
// boundary the engine's forward (+Z) is Bullet's -Z, so the axle is +X and the
// senses of steering and of the chassis' own forward axis (the wheel spin) are
// flipped here, once.
#include <cmath>

#include "platform/services/physics/physics_internal.h"

namespace eng::physics {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(const PhysicsWorld::Impl& w, const btCollisionObject* chassis, uint32_t layers)
        : w_(w), chassis_(chassis), layers_(layers) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Nearest : btCollisionWorld::ClosestRayResultCallback {
            const WheelRaycaster& self;
            Nearest(const WheelRaycaster& s, const btVector3& a, const btVector3& b)
                : ClosestRayResultCallback(a, b), self(s) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (object == self.chassis_ || !object->hasContactResponse()) return false;
                return self.w_.PassesQuery(object, self.layers_, QueryTriggers::Ignore);
            }
        } nearest(*this, from, to);
        w_.RayTest(from, to, nearest);
        if (!nearest.hasHit()) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(nearest.m_collisionObject);
        if (!body) return nullptr;
        result.m_hitPointInWorld = nearest.m_hitPointWorld;
        result.m_hitNormalInWorld = nearest.m_hitNormalWorld.normalized();
        result.m_distFraction = nearest.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);
    }

private:
    const PhysicsWorld::Impl& w_;
    const btCollisionObject* chassis_;
    uint32_t layers_;
};

}  // namespace

VehicleRecord* PhysicsWorld::Impl::FindVehicle(VehicleId id) {
    if (id.IsNone() || id.index >= vehicles.size()) return nullptr;
    VehicleRecord& v = vehicles[id.index];
    return (v.isAlive && v.generation == id.generation) ? &v : nullptr;
}

const VehicleRecord* PhysicsWorld::Impl::FindVehicle(VehicleId id) const {
    return const_cast<Impl*>(this)->FindVehicle(id);
}

void PhysicsWorld::Impl::RemoveVehicle(VehicleRecord& v) {
    world.removeAction(v.vehicle.get());
    v.vehicle.reset();
    v.raycaster.reset();
    v.isAlive = false;
    if (++v.generation == 0) v.generation = 1;
}

VehicleId PhysicsWorld::CreateVehicle(BodyId chassis, const VehicleDesc& desc) {
    Impl& w = *impl_;
    BodyRecord* body = w.Find(chassis);
    if (!body || body->motion != Motion::Dynamic || body->character || desc.wheels.empty()) return {};
    uint32_t slot = 0;
    while (slot < w.vehicles.size() && w.vehicles[slot].isAlive) ++slot;
    if (slot == w.vehicles.size()) w.vehicles.emplace_back();
    VehicleRecord& v = w.vehicles[slot];

    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = desc.suspensionStiffness;
    tuning.m_suspensionCompression = desc.dampingCompression;
    tuning.m_suspensionDamping = desc.dampingRelaxation;
    tuning.m_maxSuspensionTravelCm = desc.maxSuspensionTravel * 100;
    tuning.m_frictionSlip = desc.frictionSlip;
    // Bullet's default caps each spring at 6000 N, too little for a 1.5 t car.
    tuning.m_maxSuspensionForce = 1e6f;

    btRigidBody* rigid = body->rigid.get();
    rigid->setActivationState(DISABLE_DEACTIVATION);
    v.raycaster = std::make_unique<WheelRaycaster>(w, rigid, desc.groundLayers);
    v.vehicle = std::make_unique<btRaycastVehicle>(tuning, rigid, v.raycaster.get());
    v.vehicle->setCoordinateSystem(0, 1, 2);
    // The connection points are in the body's frame; a height field chassis
    // is impossible (static), so the shape offset is identity here.
    for (const WheelDesc& wd : desc.wheels) {
        btWheelInfo& info = v.vehicle->addWheel(ToBullet(wd.connection), btVector3(0, -1, 0), btVector3(1, 0, 0),
                                                wd.suspensionRestLength, wd.radius, tuning, wd.connection.z > 0);
        info.m_rollInfluence = desc.rollInfluence;
    }
    w.world.addAction(v.vehicle.get());
    v.chassis = chassis;
    v.isAlive = true;
    return {slot, v.generation};
}

void PhysicsWorld::RemoveVehicle(VehicleId id) {
    if (VehicleRecord* v = impl_->FindVehicle(id)) impl_->RemoveVehicle(*v);
}

bool PhysicsWorld::HasVehicle(VehicleId id) const { return impl_->FindVehicle(id) != nullptr; }

int PhysicsWorld::WheelCount(VehicleId id) const {
    const VehicleRecord* v = impl_->FindVehicle(id);
    return v ? v->vehicle->getNumWheels() : 0;
}

void PhysicsWorld::SetWheelControls(VehicleId id, int wheel, float engineForce, float brakeForce,
                                    float steeringDegrees) {
    VehicleRecord* v = impl_->FindVehicle(id);
    if (!v || wheel < 0 || wheel >= v->vehicle->getNumWheels()) return;
    v->vehicle->applyEngineForce(engineForce, wheel);
    v->vehicle->setBrake(brakeForce > 0 ? brakeForce : 0, wheel);
    v->vehicle->setSteeringValue(-steeringDegrees / kDegreesPerRadian, wheel);
}

WheelState PhysicsWorld::GetWheelState(VehicleId id, int wheel) const {
    const VehicleRecord* v = impl_->FindVehicle(id);
    WheelState out;
    if (!v || wheel < 0 || wheel >= v->vehicle->getNumWheels()) return out;
    btWheelInfo& info = v->vehicle->getWheelInfo(wheel);
    // Bullet's transform update clears the contact flag the last step set.
    const bool inContact = info.m_raycastInfo.m_isInContact;
    v->vehicle->updateWheelTransform(wheel, false);
    info.m_raycastInfo.m_isInContact = inContact;
    out.position = FromBullet(info.m_worldTransform.getOrigin());
    out.suspensionLength = static_cast<float>(info.m_raycastInfo.m_suspensionLength);
    out.steeringDegrees = static_cast<float>(-info.m_steering) * kDegreesPerRadian;
    out.spinDegrees = static_cast<float>(-info.m_rotation) * kDegreesPerRadian;
    out.inContact = inContact;
    return out;
}

}  // namespace eng::physics
