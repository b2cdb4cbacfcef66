// CamerOrbit: a camera that orbits `target` under drag input from the touch
// controls ("Mouse X" / "Mouse Y"), at the distance a UI slider asks for.
// The armoury's gun showcase uses it (assets/scenes/Inventory.json).
//
// Each frame: yaw and pitch move by the drag times the settings' speeds, the
// slider's value (clamped to [minDistance, maxDistance], written back into
// the settings) is eased toward at `distanceDamping` per second, the rotation
// slerps toward (pitch, yaw) at `orbitDamping` per second, and the camera
// sits `m_orbitDistance` behind the target along its view. The yaw is never
// wrapped. Angles in degrees, distances in scene units.
#pragma once

#include "platform/engine/engine.h"
#include "platform/services/ui/slider.h"

namespace cameras {

class CamerOrbit : public eng::Component {
public:
    struct CameraOrbitSettings {
        float distance = 10;         // wanted distance; overwritten every frame from the slider
        float horizontalSpeed = 5;   // degrees of yaw per unit of horizontal drag
        float verticalSpeed = 2.5f;  // degrees of pitch per unit of vertical drag
        float distanceSpeed = 10;    // kept for scene data; the orbit does not use it
        float minVerticalAngle = -20;
        float maxVerticalAngle = 80;
        float minDistance = 5;
        float maxDistance = 50;
        float orbitDamping = 4;     // rotation smoothing rate per second
        float distanceDamping = 4;  // distance smoothing rate per second
        static void Describe(eng::RecordBuilder<CameraOrbitSettings>& r);
    };

    eng::ObjectRef target;          // the object orbited; without it nothing happens
    eng::Ref<eng::Slider> _slider;  // its value is the wanted distance
    CameraOrbitSettings orbitSettings;

    float m_orbitX = 0;         // yaw
    float m_orbitY = 0;         // pitch
    float m_orbitDistance = 0;  // smoothed distance

    static void Describe(eng::TypeBuilder<CamerOrbit>& t);
    void OnEnable() override;
    void Update() override;

private:
    void InitializeMouseOrbit();
    void DoMouseOrbit();

    eng::Transform* m_transform = nullptr;
    bool warnedNoSlider_ = false;
};

}  // namespace cameras
