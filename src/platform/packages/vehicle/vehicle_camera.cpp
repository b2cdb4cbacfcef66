/*
 * Places a chase camera from one smoothed heading. LateUpdate eases `yaw` toward the car's
 * heading, Desired turns that yaw into a position and shortens the arm when a raycast finds
 * something in between, and the position is eased too unless the view is blocked. Enabling the
 * component requests a snap, which skips both easings on the next late update that has a target.
 */
#include "platform/packages/vehicle/vehicle_camera.h"

#include <cmath>

#include "platform/services/physics/physics_service.h"

namespace vehicle {

void VehicleCamera::Describe(eng::TypeBuilder<VehicleCamera>& t) {
    t.field("target", &VehicleCamera::target);
    t.field("distance", &VehicleCamera::distance);
    t.field("height", &VehicleCamera::height);
    t.field("lookHeight", &VehicleCamera::lookHeight);
    t.field("followSharpness", &VehicleCamera::followSharpness);
    t.field("turnSharpness", &VehicleCamera::turnSharpness);
    t.field("clearance", &VehicleCamera::clearance);
    t.state("yaw", &VehicleCamera::yaw);
    t.state("blocked", &VehicleCamera::blocked);
    t.op("Snap", &VehicleCamera::Snap);
}

void VehicleCamera::OnEnable() { snapNext_ = true; }

namespace {

// Degrees about the y axis, 0 along +z and 90 along +x.
float HeadingOf(const eng::Transform& t) {
    const eng::Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * 57.29578f;
}

}  // namespace

// Needs a live target, which both callers check first. It also refreshes `blocked`, so LateUpdate
// must call it before reading that flag.
eng::Vec3 VehicleCamera::Desired(float headingDegrees) {
    const eng::GameObject* car = target.get();
    const float rad = headingDegrees / 57.29578f;
    const eng::Vec3 back{-std::sin(rad), 0, -std::cos(rad)};
    const eng::Vec3 base = car->transform().position();
    const eng::Vec3 look = base + eng::Vec3{0, lookHeight, 0};
    eng::Vec3 wanted = base + back * distance + eng::Vec3{0, height, 0};
    // Pull in in front of whatever stands between the car and the camera.
    blocked = false;
    const eng::Vec3 toCam = wanted - look;
    const float length = eng::Length(toCam);
    if (length > 1e-3f) {
        // The ray runs `clearance` past the wanted spot, so a wall just behind the camera also
        // pulls it in.
        if (auto hit = eng::Physics::Raycast(engine(), look, toCam, length + clearance)) {
            blocked = true;
            // With an arm of 7.7 and a hit at 4, the camera sits 3.6 along it. A hit nearer than
            // `clearance` puts it on the look point itself.
            wanted = look + toCam * (std::max(0.0f, hit->distance - clearance) / length);
        }
    }
    return wanted;
}

void VehicleCamera::Snap() {
    const eng::GameObject* car = target.get();
    if (!car) return;
    yaw = HeadingOf(car->transform());
    const eng::Vec3 pos = Desired(yaw);
    transform().SetPosition(pos);
    transform().SetRotation(eng::Quat::LookRotation(car->transform().position() + eng::Vec3{0, lookHeight, 0} - pos));
    snapNext_ = false;
}

void VehicleCamera::LateUpdate() {
    const eng::GameObject* car = target.get();
    if (!car) return;
    if (snapNext_) {
        Snap();
        return;
    }
    const float dt = static_cast<float>(engine().time().deltaTime);
    if (dt <= 0) return;
    // The exponential makes the easing independent of frame rate: two half steps close the same
    // gap as one whole step.
    const float turn = 1 - std::exp(-turnSharpness * dt);
    yaw = eng::LerpAngle(yaw, HeadingOf(car->transform()), turn);
    const eng::Vec3 wanted = Desired(yaw);
    const float follow = 1 - std::exp(-followSharpness * dt);
    // A blocked view jumps to the pulled-in spot, since easing there would leave the camera behind
    // the obstacle for some frames.
    const eng::Vec3 pos = blocked ? wanted : eng::Lerp(transform().position(), wanted, follow);
    transform().SetPosition(pos);
    const eng::Vec3 look = car->transform().position() + eng::Vec3{0, lookHeight, 0} - pos;
    if (eng::LengthSquared(look) > 1e-6f) transform().SetRotation(eng::Quat::LookRotation(look));
}

}  // namespace vehicle
