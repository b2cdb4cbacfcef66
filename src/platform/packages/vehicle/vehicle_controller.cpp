/*
 * Drives a raycast vehicle in the physics world from axes and keys, and places the wheel models
 * and tunes the engine sound from the result. Each FixedUpdate first ties the vehicle to the
 * current body, then reads the controls, then turns them into force, brake and steering for each
 * wheel. Update follows the frame rate instead and takes wheel poses from the physics world and
 * revs from throttle and speed. An index into `wheels` also names the wheel in the physics
 * vehicle, so the list must keep its order and length while bound.
 */
#include "platform/packages/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/services/physics/physics_service.h"

namespace vehicle {

namespace {

// Below this speed (units/s) pressing against the way the car rolls engages
// the gear that way instead of braking.
constexpr float kStandstill = 0.6f;
// Ground contact and body-up thresholds for the righting assist.
constexpr float kOnItsSideUpY = 0.35f;

}  // namespace

// The last three entries are results that PlaceWheels overwrites every frame while the car is
// bound, not settings.
void VehicleWheel::Describe(eng::RecordBuilder<VehicleWheel>& r) {
    r.field("object", &VehicleWheel::object);
    r.field("connection", &VehicleWheel::connection);
    r.field("radius", &VehicleWheel::radius);
    r.field("steers", &VehicleWheel::steers);
    r.field("drives", &VehicleWheel::drives);
    r.field("handBrake", &VehicleWheel::handBrake);
    r.field("inContact", &VehicleWheel::inContact);
    r.field("spinDegrees", &VehicleWheel::spinDegrees);
    r.field("suspensionLength", &VehicleWheel::suspensionLength);
}

void VehicleController::Describe(eng::TypeBuilder<VehicleController>& t) {
    t.field("wheels", &VehicleController::wheels);
    t.field("maxEngineForce", &VehicleController::maxEngineForce);
    t.field("reverseForceShare", &VehicleController::reverseForceShare);
    t.field("maxSpeed", &VehicleController::maxSpeed);
    t.field("maxReverseSpeed", &VehicleController::maxReverseSpeed);
    t.field("brakeForce", &VehicleController::brakeForce);
    t.field("handBrakeForce", &VehicleController::handBrakeForce);
    t.field("coastBrakeForce", &VehicleController::coastBrakeForce);
    t.field("maxSteerDegrees", &VehicleController::maxSteerDegrees);
    t.field("highSpeedSteerShare", &VehicleController::highSpeedSteerShare);
    t.field("steerDegreesPerSecond", &VehicleController::steerDegreesPerSecond);
    t.field("suspensionRestLength", &VehicleController::suspensionRestLength);
    t.field("suspensionStiffness", &VehicleController::suspensionStiffness);
    t.field("dampingCompression", &VehicleController::dampingCompression);
    t.field("dampingRelaxation", &VehicleController::dampingRelaxation);
    t.field("maxSuspensionTravel", &VehicleController::maxSuspensionTravel);
    t.field("frictionSlip", &VehicleController::frictionSlip);
    t.field("rollInfluence", &VehicleController::rollInfluence);
    t.field("groundLayers", &VehicleController::groundLayers);
    t.field("throttleAxis", &VehicleController::throttleAxis);
    t.field("steerAxis", &VehicleController::steerAxis);
    t.field("forwardKey", &VehicleController::forwardKey);
    t.field("backKey", &VehicleController::backKey);
    t.field("leftKey", &VehicleController::leftKey);
    t.field("rightKey", &VehicleController::rightKey);
    t.field("handBrakeKey", &VehicleController::handBrakeKey);
    t.field("engineSound", &VehicleController::engineSound);
    t.field("idlePitch", &VehicleController::idlePitch);
    t.field("maxPitch", &VehicleController::maxPitch);
    t.field("idleVolume", &VehicleController::idleVolume);
    t.field("rightingDelay", &VehicleController::rightingDelay);
    t.state("throttle", &VehicleController::throttle);
    t.state("steer", &VehicleController::steer);
    t.state("handBrake", &VehicleController::handBrake);
    t.state("speed", &VehicleController::speed);
    t.state("steeringDegrees", &VehicleController::steeringDegrees);
    t.state("engineForce", &VehicleController::engineForce);
    t.state("brake", &VehicleController::brake);
    t.state("revs", &VehicleController::revs);
    t.state("wheelsOnGround", &VehicleController::wheelsOnGround);
    t.state("upsideDownTime", &VehicleController::upsideDownTime);
    t.property("isBound", &VehicleController::isBound);
}

// Only clears readings. The physics vehicle is created by the next FixedUpdate, through Bind.
void VehicleController::OnEnable() {
    speed = 0;
    revs = 0;
    upsideDownTime = 0;
}

void VehicleController::OnDisable() { Unbind(); }

// Asks the world as well as the stored id, because the vehicle can be gone while `vehicle_` still
// holds its old id.
bool VehicleController::isBound() const {
    const auto* service = engine().service<eng::PhysicsService>();
    return service && vehicle_ && const_cast<eng::PhysicsService*>(service)->world().HasVehicle(vehicle_);
}

void VehicleController::Unbind() {
    if (auto* service = engine().service<eng::PhysicsService>()) service->world().RemoveVehicle(vehicle_);
    vehicle_ = {};
    body_ = {};
}

// Returns early while the same body still has its vehicle, so calling it every step is cheap.
// Otherwise it drops the old vehicle and builds a new one. Suspension, grip, layer and wheel
// geometry settings are copied only here, so changing them on a bound car has no effect until it
// binds again.
void VehicleController::Bind() {
    auto* service = engine().service<eng::PhysicsService>();
    const auto* rb = GetComponent<eng::Rigidbody>();
    if (!service || !rb) return;
    const eng::physics::BodyId body = service->BodyOf(*rb);
    eng::physics::PhysicsWorld& world = service->world();
    if (body == body_ && world.HasVehicle(vehicle_)) return;
    world.RemoveVehicle(vehicle_);
    vehicle_ = {};
    body_ = body;
    if (!body) return;  // built on a later step

    // Connection points are written in the car's frame; the body's origin
    // is wherever its collider puts it (a box's centre).
    const eng::physics::Pose pose = world.GetTransform(body);
    const eng::Quat carRotation = transform().rotation();
    const eng::Quat toCar = carRotation.Inverse();
    // The world-space offset from the object to the body, turned into the car's axes so that it
    // can be subtracted from the connection points.
    const eng::Vec3 bodyOrigin = toCar * (pose.position - transform().position());
    bodyRotationOffset_ = toCar * pose.rotation;
    const eng::Quat toBody = bodyRotationOffset_.Inverse();

    eng::physics::VehicleDesc desc;
    desc.suspensionStiffness = suspensionStiffness;
    desc.dampingCompression = dampingCompression;
    desc.dampingRelaxation = dampingRelaxation;
    desc.maxSuspensionTravel = maxSuspensionTravel;
    desc.frictionSlip = frictionSlip;
    desc.rollInfluence = rollInfluence;
    // An empty list keeps the mask VehicleDesc starts with. Otherwise the mask is built from zero,
    // so that only the listed layers count as ground.
    if (!groundLayers.empty()) {
        desc.groundLayers = 0;
        for (int32_t layer : groundLayers) desc.groundLayers |= eng::physics::LayerBit(layer);
    }
    // Moves each connection from the car's frame to the body's. With the body's origin 0.5 above
    // the car's and no rotation between them, a connection at height 0.4 becomes -0.1.
    for (const VehicleWheel& w : wheels)
        desc.wheels.push_back({toBody * (w.connection - bodyOrigin), w.radius, suspensionRestLength});
    vehicle_ = world.CreateVehicle(body, desc);
    // `vehicle_` stays empty after a failure, so FixedUpdate skips driving, and the next step
    // tries again because the early return above needs a live vehicle.
    if (!vehicle_)
        engine().log().Error("VehicleController on '" + gameObject().name() +
                             "': the car needs a dynamic Rigidbody with a box, sphere or capsule collider and at "
                             "least one wheel");
}

// Axis and keys are summed and then clamped, so a half-pushed stick plus the forward key gives 1,
// not 1.5, and opposite keys cancel out. An empty key name reads as not pressed.
void VehicleController::ReadControls() {
    const eng::Input& in = engine().input();
    const auto key = [&in](const std::string& name) { return !name.empty() && in.GetKey(name) ? 1.0f : 0.0f; };
    throttle = eng::Clamp(in.GetAxis(throttleAxis) + key(forwardKey) - key(backKey), -1.0f, 1.0f);
    steer = eng::Clamp(in.GetAxis(steerAxis) + key(rightKey) - key(leftKey), -1.0f, 1.0f);
    handBrake = key(handBrakeKey) > 0;
}

// Bind must come first: it may replace or drop the vehicle, and Drive uses `body_` and `vehicle_`
// as Bind leaves them.
void VehicleController::FixedUpdate() {
    Bind();
    if (!vehicle_) return;
    ReadControls();
    Drive(static_cast<float>(engine().time().fixedDeltaTime));
}

void VehicleController::Drive(float dt) {
    auto& world = engine().service<eng::PhysicsService>()->world();
    const eng::Vec3 forward = transform().forward();
    const eng::Vec3 velocity = world.GetLinearVelocity(body_);
    // Only the part of the velocity along the car's nose counts, so a sideways slide reads as near
    // 0.
    speed = eng::Dot(velocity, forward);

    // One pedal does both: against the roll it brakes, from a standstill
    // (or with the roll) it drives.
    float force = 0;
    float wheelBrake = 0;
    if (throttle > 0) {
        // With the defaults, throttle 0.5 while rolling back at 3 gives brake 45 and no force; at
        // 0.4 back it gives force 2600 and no brake. From `maxSpeed` up both stay 0, so the car is
        // neither pushed nor braked.
        if (speed < -kStandstill) wheelBrake = brakeForce * throttle;
        else if (speed < maxSpeed) force = maxEngineForce * throttle;
    } else if (throttle < 0) {
        // The mirror case: throttle -1 at speed 10 brakes with 90, while at speed 0.3 it pushes
        // with 5200 * 0.6 * -1 = -3120.
        if (speed > kStandstill) wheelBrake = brakeForce * -throttle;
        else if (speed > -maxReverseSpeed) force = maxEngineForce * reverseForceShare * throttle;
    } else {
        wheelBrake = coastBrakeForce;
    }

    const float speedShare = maxSpeed > 0 ? eng::Clamp01(std::fabs(speed) / maxSpeed) : 0;
    // The faster the car, the smaller the steering limit. At speed 10 of 20 the share is 0.725, so
    // 32 degrees become 23.2.
    const float steerLimit = maxSteerDegrees * eng::Lerp(1.0f, highSpeedSteerShare, speedShare);
    // The wheels turn at a limited rate rather than jumping to the input: 110 degrees per second
    // is 2.2 degrees in a step of 0.02 s.
    steeringDegrees = eng::MoveTowards(steeringDegrees, steer * steerLimit, steerDegreesPerSecond * dt);

    int driven = 0;
    for (const VehicleWheel& w : wheels) driven += w.drives ? 1 : 0;
    // The total is split evenly, so 5200 over four driven wheels is 1300 each. A car with no
    // driven wheels gets 0 instead of a division by zero.
    engineForce = driven > 0 ? force / static_cast<float>(driven) : 0;
    brake = wheelBrake;
    wheelsOnGround = 0;
    for (size_t i = 0; i < wheels.size(); ++i) {
        const VehicleWheel& w = wheels[i];
        const float wheelForce = w.drives ? engineForce : 0;
        // On the wheels it locks, the hand brake replaces the pedal brake rather than adding to
        // it, and the call below also cuts their engine force. The other wheels keep both.
        const float wheelBrakeForce = (handBrake && w.handBrake) ? handBrakeForce : wheelBrake;
        world.SetWheelControls(vehicle_, static_cast<int>(i), handBrake && w.handBrake ? 0 : wheelForce,
                               wheelBrakeForce, w.steers ? steeringDegrees : 0);
        wheelsOnGround += world.GetWheelState(vehicle_, static_cast<int>(i)).inContact ? 1 : 0;
    }

    // Righting assist: a car on its side or roof with no wheel down for a
    // while is put back on its wheels facing the way it pointed.
    const eng::Vec3 up = transform().rotation() * eng::Vec3::Up();
    // `up.y` is the cosine of the tilt, so 0.35 means leaning more than about 70 degrees. One
    // wheel in contact, or a smaller lean, restarts the count, so the delay has to pass without a
    // break.
    if (up.y < kOnItsSideUpY && wheelsOnGround == 0) {
        upsideDownTime += dt;
        if (upsideDownTime >= rightingDelay) Right();
    } else {
        upsideDownTime = 0;
    }
}

// Keeps the heading but drops pitch and roll, and lifts the car 1.5 units to give it room to come
// down on its wheels. Both velocities are cleared, or the old tumble would carry on from the new
// pose.
void VehicleController::Right() {
    upsideDownTime = 0;
    auto* rb = GetComponent<eng::Rigidbody>();
    eng::Vec3 flat = transform().forward();
    flat.y = 0;
    // A car pointing straight up or down has almost no horizontal direction to normalize, so it
    // faces world forward instead.
    if (eng::LengthSquared(flat) < 1e-4f) flat = eng::Vec3::Forward();
    transform().SetPosition(transform().position() + eng::Vec3{0, 1.5f, 0});
    transform().SetRotation(eng::Quat::LookRotation(eng::Normalize(flat)));
    if (rb) {
        rb->SetVelocity({});
        rb->SetAngularVelocity({});
    }
    engine().log().Info("VehicleController on '" + gameObject().name() + "': set back on its wheels");
}

void VehicleController::Update() {
    PlaceWheels();
    // A quarter of the revs comes from the pedal and the rest from speed, so the engine answers
    // the throttle at a standstill. Full throttle at 10 of 20 gives 0.25 + 0.375 = 0.625, which
    // makes the default pitch about 1.59.
    revs = maxSpeed > 0 ? eng::Clamp01(0.25f * std::fabs(throttle) + 0.75f * std::fabs(speed) / maxSpeed) : 0;
    if (eng::AudioSource* sound = engineSound.get()) {
        sound->pitch = eng::Lerp(idlePitch, maxPitch, revs);
        // Taking the larger of revs and throttle gives full volume as soon as the pedal is fully
        // down, even while the pitch is still low.
        sound->volume = eng::Lerp(idleVolume, 1.0f, std::max(revs, std::fabs(throttle)));
    }
}

// Copies each wheel's physics state into its record, then poses its model. Wheels without a model
// still get their readings updated.
void VehicleController::PlaceWheels() {
    auto* service = engine().service<eng::PhysicsService>();
    if (!service || !vehicle_) return;
    auto& world = service->world();
    for (size_t i = 0; i < wheels.size(); ++i) {
        VehicleWheel& w = wheels[i];
        const eng::physics::WheelState s = world.GetWheelState(vehicle_, static_cast<int>(i));
        w.inContact = s.inContact;
        // Wraps the angle into one turn, so 725 becomes 5.
        w.spinDegrees = eng::Repeat(s.spinDegrees, 360);
        w.suspensionLength = s.suspensionLength;
        eng::GameObject* obj = w.object.get();
        if (!obj) continue;
        // The physics pose is of the last step; the wheel hangs below its
        // connection point by the spring's length, in the car's frame, so it
        // stays on the car drawn this frame.
        eng::Transform& wt = obj->transform();
        // A connection at height 0.4 with the spring at 0.3 puts the wheel's centre at 0.1. A
        // compressed spring is shorter, so the wheel rises toward the body.
        const eng::Vec3 local = w.connection - eng::Vec3{0, s.suspensionLength, 0};
        wt.SetPosition(transform().TransformPoint(local));
        // The car's rotation goes on the left, so that spin and steering are applied in the car's
        // own frame and tilt along with it.
        wt.SetRotation(transform().rotation() * eng::Quat::Euler(w.spinDegrees, s.steeringDegrees, 0));
    }
}

}  // namespace vehicle
