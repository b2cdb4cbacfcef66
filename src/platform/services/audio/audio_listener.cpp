/*
 * Hands the device this object's address at construction and has it dropped again at destruction.
 */
#include "platform/services/audio/audio_listener.h"

#include "platform/services/audio/audio_device.h"

namespace eng {

AudioListener::AudioListener(AudioDevice& device, bool enabled) : device_(device), enabled_(enabled) {
    device_.RegisterListener(this);
}

AudioListener::~AudioListener() { device_.UnregisterListener(this); }

}  // namespace eng
