// The "AudioListener" component: the ears of the scene, usually on the main
// camera. It has no fields: enabling and disabling the component is the sound
// switch. The AudioService hears the mix from the first enabled listener on an
// active object (scene order) and mutes everything when there is none.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

class AudioListenerComponent : public Component {
public:
    static void Describe(TypeBuilder<AudioListenerComponent>& t) {
        t.property("isHeard", &AudioListenerComponent::isHeard);
    }
    // True when this is the listener the mix is heard from.
    bool isHeard() const;
};

}  // namespace eng
