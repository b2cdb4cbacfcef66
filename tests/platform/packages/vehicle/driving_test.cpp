// The car on the raycast vehicle, driven through the console like a player:
// throttle to the speed limit, braking, steering both ways, staying upright
// over hills, holding still while paused, binding again after being hidden,
// and the engine sound following the revs.
#include <cmath>
#include <string>

#include "platform/packages/vehicle/vehicle_controller.h"
#include "platform/services/audio/audio_source_component.h"
#include "support/game_fixture.h"

namespace {

class DrivingTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        Boot(std::string(PRIMEVAL_TEST_DATA) + "/vehicle", 1);
        Run("load DriveFixture");
        Run("seconds 1");  // settle on the springs
    }

    eng::GameObject& car() { return *engine->objects().FindAnyByName("Car"); }
    vehicle::VehicleController& controller() { return *car().GetComponent<vehicle::VehicleController>(); }
    float heading() {
        const eng::Vec3 f = car().transform().forward();
        return std::atan2(f.x, f.z) * 57.29578f;
    }
    float upY() { return (car().transform().rotation() * eng::Vec3::Up()).y; }
    void Drive(float throttle, float steer, double seconds) {
        Run("input axis Vertical " + std::to_string(throttle));
        Run("input axis Horizontal " + std::to_string(steer));
        Run("seconds " + std::to_string(seconds));
    }
};

TEST_F(DrivingTest, StandsOnItsWheelsAtRest) {
    vehicle::VehicleController& c = controller();
    EXPECT_TRUE(c.isBound());
    EXPECT_EQ(c.wheelsOnGround, 4);
    EXPECT_NEAR(c.speed, 0, 0.05f);
    EXPECT_GT(upY(), 0.99f);
    // The wheel models hang where the physics has them: below their
    // connection points by the spring's length, a spring that carries the car.
    for (const vehicle::VehicleWheel& w : c.wheels) {
        EXPECT_GT(w.suspensionLength, 0.05f);
        EXPECT_LT(w.suspensionLength, 0.3f);
        const eng::Vec3 local = car().transform().InverseTransformPoint(w.object->transform().position());
        EXPECT_NEAR(local.y, w.connection.y - w.suspensionLength, 0.02f);
    }
}

TEST_F(DrivingTest, ThrottleAcceleratesToTheSpeedLimitAndBrakingStops) {
    vehicle::VehicleController& c = controller();
    const eng::Vec3 start = car().transform().position();
    const float spinAtStart = c.wheels[2].spinDegrees;
    Drive(1, 0, 1.5);
    const float early = c.speed;
    EXPECT_GT(early, 3);
    EXPECT_NE(c.wheels[2].spinDegrees, spinAtStart);  // the wheels roll
    Drive(1, 0, 10);
    EXPECT_GT(c.speed, early);
    EXPECT_GT(c.speed, 0.9f * c.maxSpeed);
    EXPECT_LT(c.speed, 1.05f * c.maxSpeed);
    EXPECT_GT(c.revs, 0.9f);
    // Straight ahead, along the way the car faces (+Z at the start), over gentle hills.
    const eng::Vec3 moved = car().transform().position() - start;
    EXPECT_GT(moved.z, 100);
    EXPECT_LT(std::fabs(moved.x), 0.1f * moved.z);

    Drive(-1, 0, 4);  // the back pedal brakes first
    EXPECT_GT(c.speed, -c.maxReverseSpeed - 0.5f);
    Drive(0, 0, 0.5);
    Run("input key Space down");
    Run("seconds 3");
    EXPECT_NEAR(c.speed, 0, 0.3f);
    Run("input key Space up");
    Drive(-1, 0, 6);  // from a standstill it reverses, up to its own limit
    EXPECT_LT(c.speed, -0.8f * c.maxReverseSpeed);
    EXPECT_GT(c.speed, -1.05f * c.maxReverseSpeed);
}

TEST_F(DrivingTest, SteeringTurnsTheWayItIsPushed) {
    struct Case {
        float steer;
        float sign;  // of the heading change: positive turns right
    };
    for (Case k : {Case{1, 1}, Case{-1, -1}, Case{0, 0}}) {
        SCOPED_TRACE(k.steer);
        TearDown();
        SetUp();
        const float before = heading();
        Drive(0.7f, k.steer, 3);
        const float turned = eng::DeltaAngle(before, heading());
        vehicle::VehicleController& c = controller();
        if (k.sign == 0) {
            EXPECT_NEAR(turned, 0, 2);
        } else {
            EXPECT_GT(turned * k.sign, 20);
            EXPECT_GT(c.steeringDegrees * k.sign, 5);  // front wheels point the way it turns
        }
    }
}

TEST_F(DrivingTest, StaysUprightDrivingCirclesOverHills) {
    // Full throttle and a third of the lock for 25 s takes it round circles
    // from the flat middle out over the hills beside it.
    Run("set Car.position [0, 0.6, -10]");
    Run("seconds 1");
    Run("input axis Vertical 1");
    Run("input axis Horizontal 0.35");
    float lowestUp = 1;
    int framesOffTheGround = 0;
    for (int i = 0; i < 25 * 10; ++i) {
        Run("seconds 0.1");
        lowestUp = std::min(lowestUp, upY());
        framesOffTheGround += controller().wheelsOnGround < 2 ? 1 : 0;
    }
    EXPECT_GT(lowestUp, 0.8f);
    EXPECT_LT(framesOffTheGround, 10);
    EXPECT_GT(std::fabs(controller().speed), 5);
}

TEST_F(DrivingTest, PauseHoldsTheCarStill) {
    Drive(1, 0.3f, 2);
    engine->SetTimeScale(0);
    const eng::Vec3 at = car().transform().position();
    Run("seconds 2");
    EXPECT_EQ(car().transform().position(), at);
    engine->SetTimeScale(1);
    Run("seconds 0.5");
    EXPECT_GT(eng::Length(car().transform().position() - at), 1);
}

TEST_F(DrivingTest, DrivesAgainAfterBeingHiddenAndShown) {
    // The play mode hides the car while the player is on foot; its body is
    // rebuilt when it is shown, and the car must bind to the new one.
    Run("set Car.active false");
    Run("frames 3");
    EXPECT_FALSE(controller().isBound());
    Run("set Car.position [20, 0.5, 20]");
    Run("set Car.active true");
    Run("seconds 1");
    EXPECT_TRUE(controller().isBound());
    EXPECT_EQ(controller().wheelsOnGround, 4);
    const eng::Vec3 at = car().transform().position();
    Drive(1, 0, 2);
    EXPECT_GT(controller().speed, 3);
    EXPECT_GT(eng::Length(car().transform().position() - at), 4);
}

TEST_F(DrivingTest, EnginePitchFollowsTheRevs) {
    const auto* sound = car().GetComponent<eng::AudioSource>();
    vehicle::VehicleController& c = controller();
    EXPECT_NEAR(sound->pitch, c.idlePitch, 0.01f);
    Drive(1, 0, 2);
    const float accelerating = sound->pitch;
    EXPECT_GT(accelerating, c.idlePitch + 0.2f);
    Drive(1, 0, 8);
    EXPECT_GT(sound->pitch, accelerating);
    EXPECT_LE(sound->pitch, c.maxPitch);
    EXPECT_TRUE(sound->loop);
}

}  // namespace
