// VehicleController: a drivable off-road car on the physics service's raycast
// vehicle. Its object carries a dynamic Rigidbody and the chassis collider
// (a box); the wheels are rays from their connection points, and each wheel
// may name a child object that is placed, spun and steered every frame so
// the model's wheels follow the physics.
//
// Controls (read every frame from the engine input, so the keyboard, the
// touch pedals and the console all drive it): `throttleAxis` and the
// forward/back keys (W/S) accelerate, brake and reverse; `steerAxis` and the
// left/right keys (A/D) steer; `handBrakeKey` (Space) locks the rear wheels.
// Pressing against the way the car rolls brakes it first; it then reverses.
// The engine pushes only below `maxSpeed` (forwards) and `maxReverseSpeed`.
//
// The body is rebuilt by the physics service whenever the object is hidden
// and shown again (the play mode hides the car while the player is on
// foot), so the car binds itself to its current body on every physics step.
// Physics steps are scaled time: at time scale 0 the car stands still.
//
// `engineSound` (optional) is an AudioSource playing a looped engine clip;
// its pitch and volume follow the revs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/services/physics/physics_types.h"

namespace eng {
class PhysicsService;
}

namespace vehicle {

struct VehicleWheel {
    eng::ObjectRef object;  // the wheel's model, a child of the car; may be none
    eng::Vec3 connection;   // suspension top, in the car's frame
    float radius = 0.42f;
    bool steers = false;
    bool drives = true;
    bool handBrake = false;  // locked by the hand brake

    // Run-time state
    bool inContact = false;
    float spinDegrees = 0;
    float suspensionLength = 0;

    static void Describe(eng::RecordBuilder<VehicleWheel>& r);
};

class VehicleController : public eng::Component {
public:
    std::vector<VehicleWheel> wheels;
    // ---- Drive
    float maxEngineForce = 5200;     // newtons over all driven wheels
    float reverseForceShare = 0.6f;  // of maxEngineForce, backwards
    float maxSpeed = 20;             // units/s forward
    float maxReverseSpeed = 7;       // units/s backward
    float brakeForce = 90;           // per wheel, Bullet's rolling-resistance cap per step
    float handBrakeForce = 160;
    float coastBrakeForce = 6;  // engine braking with no throttle
    float maxSteerDegrees = 32;
    float highSpeedSteerShare = 0.45f;  // of maxSteerDegrees left at maxSpeed
    float steerDegreesPerSecond = 110;
    // ---- Suspension and grip
    float suspensionRestLength = 0.3f;
    float suspensionStiffness = 32;
    float dampingCompression = 2.4f;
    float dampingRelaxation = 3.6f;
    float maxSuspensionTravel = 0.3f;
    float frictionSlip = 1.6f;
    float rollInfluence = 0.08f;
    // Layers the wheels stand on (a list of layer numbers; empty: every
    // layer the default queries see).
    std::vector<int32_t> groundLayers;
    // ---- Controls
    std::string throttleAxis = "Vertical";
    std::string steerAxis = "Horizontal";
    std::string forwardKey = "W";
    std::string backKey = "S";
    std::string leftKey = "A";
    std::string rightKey = "D";
    std::string handBrakeKey = "Space";
    // ---- Sound
    eng::Ref<eng::AudioSource> engineSound;
    float idlePitch = 0.75f;
    float maxPitch = 2.1f;
    float idleVolume = 0.35f;
    // A car lying on its side or roof this long (seconds of game time) is
    // set back on its wheels where it lies.
    float rightingDelay = 3;

    // ---- Run-time state
    float throttle = 0;  // -1..1, this frame's input
    float steer = 0;     // -1..1
    bool handBrake = false;
    float speed = 0;  // units/s along the car's forward, negative reversing
    float steeringDegrees = 0;
    float engineForce = 0;  // newtons per driven wheel, last step
    float brake = 0;        // per wheel, last step
    float revs = 0;         // 0 idle .. 1 at the speed limit
    int32_t wheelsOnGround = 0;
    float upsideDownTime = 0;

    static void Describe(eng::TypeBuilder<VehicleController>& t);
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void Update() override;

    // Whether the car has its raycast vehicle in the physics world now.
    bool isBound() const;

private:
    void Bind();
    void Unbind();
    void ReadControls();
    void Drive(float dt);
    void PlaceWheels();
    void Right();

    eng::physics::BodyId body_;
    eng::physics::VehicleId vehicle_;
    eng::Quat bodyRotationOffset_;  // the body's rotation in the car's frame
};

}  // namespace vehicle
