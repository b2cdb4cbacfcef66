// AudioDevice: the audio output, one per game. Opens the default OpenAL
// device; when none can be opened (CI, a server, no sound card) it runs
// silent: one warning in the log, and everything else keeps working — sources
// still track play time, so is-playing answers the same with or without sound.
//
// It owns a small pool of voices (mixer channels) that AudioSourceState
// borrows while it sounds, and knows the registered AudioListeners: the first
// enabled one is where the mix is heard from; with none enabled the mix is
// silent. Call Update() once per frame after the sources.
//
// Sources and listeners keep a reference to the device: it must outlive them.
// OpenAL stays behind the pimpl; nothing here needs its headers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/math.h"

namespace eng {

struct AudioClip;
class AudioListener;
class AudioSourceState;

struct AudioDeviceOptions {
    // Never touch the sound hardware (tests, servers). The environment
    // variable PRIMEVAL_SILENT_AUDIO=1 does the same for a whole run.
    bool forceSilent = false;
    // Output device to open; empty for the system default.
    std::string deviceName;
    // Voices that can sound at once; further sounds are tracked but not heard.
    int voiceCount = 32;

    static AudioDeviceOptions Silent() {
        AudioDeviceOptions o;
        o.forceSilent = true;
        return o;
    }
};

// What one voice should sound like this frame. Direction is a unit vector in
// the listener's space (our axes: X right, Y up, Z forward); zero means
// centred, as for 2-D sound. Gain includes volume, mute and distance.
struct VoiceMix {
    float gain = 1;
    float pitch = 1;  // includes the Doppler shift
    Vec3 direction;
    bool loop = false;
};

class AudioDevice {
public:
    AudioDevice(Log& log, AudioDeviceOptions options = {});
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool IsSilent() const;
    // The opened device's name; empty when silent.
    const std::string& DeviceName() const;

    // The listener the mix is heard from: the first enabled one registered;
    // nullptr when none is enabled.
    const AudioListener* ActiveListener() const;
    // 1 while a listener is enabled, else 0.
    float MasterGain() const { return ActiveListener() ? 1.0f : 0.0f; }

    // Applies the master gain and frees sample memory of clips no longer used.
    void Update();

    // Voices in use right now (0 when silent).
    int BusyVoices() const;

private:
    friend class AudioSourceState;
    friend class AudioListener;

    struct VoiceHandle {
        int32_t index = -1;
        uint32_t generation = 0;
        bool IsValid() const { return index >= 0; }
    };

    // Starts `clip` on a free voice; an invalid handle when silent or all busy.
    VoiceHandle StartVoice(const std::shared_ptr<const AudioClip>& clip, const VoiceMix& mix);
    void SetVoice(VoiceHandle voice, const VoiceMix& mix);
    void PauseVoice(VoiceHandle voice, bool paused);
    void StopVoice(VoiceHandle voice);  // releases it; stale handles are ignored

    void RegisterListener(AudioListener* listener);
    void UnregisterListener(AudioListener* listener);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<AudioListener*> listeners_;
};

}  // namespace eng
