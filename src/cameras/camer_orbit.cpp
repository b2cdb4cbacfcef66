/*
 * Orbits a camera around a target by mouse, at a distance taken from a slider. OnEnable reads the
 * starting yaw, pitch and distance, and each Update adds the mouse movement, clamps the result and
 * eases the camera towards it. OnEnable must run first, since it also caches the transform that
 * the rest uses.
 */
#include "cameras/camer_orbit.h"

#include <algorithm>

namespace cameras {

void CamerOrbit::CameraOrbitSettings::Describe(eng::RecordBuilder<CameraOrbitSettings>& r) {
    r.field("distance", &CameraOrbitSettings::distance);
    r.field("horizontalSpeed", &CameraOrbitSettings::horizontalSpeed);
    r.field("verticalSpeed", &CameraOrbitSettings::verticalSpeed);
    r.field("distanceSpeed", &CameraOrbitSettings::distanceSpeed);
    r.field("minVerticalAngle", &CameraOrbitSettings::minVerticalAngle);
    r.field("maxVerticalAngle", &CameraOrbitSettings::maxVerticalAngle);
    r.field("minDistance", &CameraOrbitSettings::minDistance);
    r.field("maxDistance", &CameraOrbitSettings::maxDistance);
    r.field("orbitDamping", &CameraOrbitSettings::orbitDamping);
    r.field("distanceDamping", &CameraOrbitSettings::distanceDamping);
}

void CamerOrbit::Describe(eng::TypeBuilder<CamerOrbit>& t) {
    t.field("target", &CamerOrbit::target);
    t.field("_slider", &CamerOrbit::_slider);
    t.field("orbitSettings", &CamerOrbit::orbitSettings);
    t.state("m_orbitX", &CamerOrbit::m_orbitX);
    t.state("m_orbitY", &CamerOrbit::m_orbitY);
    t.state("m_orbitDistance", &CamerOrbit::m_orbitDistance);
}

void CamerOrbit::OnEnable() {
    m_transform = &transform();
    InitializeMouseOrbit();
}

void CamerOrbit::Update() { DoMouseOrbit(); }

void CamerOrbit::InitializeMouseOrbit() {
    m_orbitDistance = orbitSettings.distance;
    const eng::Vec3 e = m_transform->eulerAngles();
    m_orbitX = e.y;
    // Euler angles come back in [0, 360): a camera looking slightly up reads
    // 350, which the pitch clamp would turn into 80. Keep the signed angle.
    m_orbitY = e.x > 180 ? e.x - 360 : e.x;
}

void CamerOrbit::DoMouseOrbit() {
    eng::GameObject* t = target.get();
    if (!t || !m_transform) return;
    const eng::Input& in = engine().input();
    CameraOrbitSettings& s = orbitSettings;
    // Yaw may grow without limit, as the rotation built from it repeats every 360 degrees; only
    // the pitch is clamped.
    m_orbitX += in.GetAxis("Mouse X") * s.horizontalSpeed;
    m_orbitY -= in.GetAxis("Mouse Y") * s.verticalSpeed;
    // The slider overwrites the distance setting on each update, so the configured value lasts
    // only without a slider.
    if (eng::Slider* slider = _slider.get()) {
        s.distance = slider->value;
    } else if (!warnedNoSlider_) {
        warnedNoSlider_ = true;
        engine().log().Warning("CamerOrbit on '" + gameObject().name() + "' has no _slider; keeping distance " +
                               std::to_string(s.distance));
    }
    // std::clamp needs low <= high. With a minimum of 20 and a maximum of 10, the inner max makes
    // both bounds 20.
    m_orbitY = std::clamp(m_orbitY, s.minVerticalAngle, std::max(s.minVerticalAngle, s.maxVerticalAngle));
    s.distance = std::clamp(s.distance, s.minDistance, std::max(s.minDistance, s.maxDistance));
    const float dt = static_cast<float>(engine().time().deltaTime);
    // Covers a share of the remaining gap: with damping 5 and dt 0.02, going from 10 to 20 first
    // gives 11.
    m_orbitDistance = eng::Lerp(m_orbitDistance, s.distance, s.distanceDamping * dt);
    const eng::Quat wanted = eng::Quat::Euler(m_orbitY, m_orbitX, 0);
    const eng::Quat r = eng::Slerp(m_transform->rotation(), wanted, dt * s.orbitDamping);
    m_transform->SetRotation(r);
    // Uses the eased rotation, not `wanted`, so the target stays on the view axis while the camera
    // is still turning.
    m_transform->SetPosition(t->transform().position() + r * eng::Vec3{0, 0, -m_orbitDistance});
}

}  // namespace cameras
