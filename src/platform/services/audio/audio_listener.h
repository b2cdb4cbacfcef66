// AudioListener: the ears of the scene, usually on the main camera. Only an
// enabled listener lets the mix be heard (the sound switch works by disabling
// every listener). The engine passes the pose each frame; velocity drives
// the Doppler shift and defaults to zero.
#pragma once

#include "platform/core/math.h"

namespace eng {

class AudioDevice;

class AudioListener {
public:
    explicit AudioListener(AudioDevice& device, bool enabled = true);
    ~AudioListener();
    AudioListener(const AudioListener&) = delete;
    AudioListener& operator=(const AudioListener&) = delete;

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }

    void SetPose(Vec3 position, Quat rotation) {
        position_ = position;
        rotation_ = rotation;
    }
    void SetVelocity(Vec3 unitsPerSecond) { velocity_ = unitsPerSecond; }
    Vec3 Position() const { return position_; }
    Quat Rotation() const { return rotation_; }
    Vec3 Velocity() const { return velocity_; }

private:
    AudioDevice& device_;
    bool enabled_;
    Vec3 position_;
    Quat rotation_;
    Vec3 velocity_;
};

}  // namespace eng
