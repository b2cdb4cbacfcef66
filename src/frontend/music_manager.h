// MusicManager: the two audio switches, "SoundOn" and "MusicOn" ("True" or
// "False" in the preferences). It sits on the object whose AudioSource plays
// the background music. At start it settles both preferences (anything but
// "False" becomes "True"); every frame it applies them, enabling or disabling
// every audio listener on an active object (so sound stays off even when other
// code turns listeners back on) and playing or pausing its own music, and
// keeps the on/off icons in step. Its two operations are the switches'
// buttons.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/audio/audio_listener_component.h"
#include "platform/services/audio/audio_source_component.h"

namespace frontend {

inline constexpr const char* kSwitchOn = "True";
inline constexpr const char* kSwitchOff = "False";

class MusicManager : public eng::Component {
public:
    eng::ObjectRef SoundOn;
    eng::ObjectRef SoundOff;
    eng::ObjectRef MusicOn;
    eng::ObjectRef MusicOff;

    static void Describe(eng::TypeBuilder<MusicManager>& t);

    void Start() override;
    void Update() override;

    void SoundOnOff();
    void MusicOnOff();

private:
    eng::AudioSource* MusicPlayer() const { return GetComponent<eng::AudioSource>(); }
    static void SetActive(const eng::ObjectRef& obj, bool active);

    std::vector<eng::AudioListenerComponent*> listeners_;  // reused every frame
};

}  // namespace frontend
