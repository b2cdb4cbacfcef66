/*
 * Compares this component with the listener the audio service picked last; without a service the
 * answer is false.
 */
#include "platform/services/audio/audio_listener_component.h"

#include "platform/services/audio/audio_service.h"
#include "platform/engine/engine.h"

namespace eng {

bool AudioListenerComponent::isHeard() const {
    const AudioService* service = engine().service<AudioService>();
    return service && service->heardListener() == this;
}

}  // namespace eng
