// The audio service: owns the output device and the clip library, and after
// LateUpdate every frame hears the mix from the first enabled AudioListener
// and moves every sounding AudioSource with its object. It runs on real
// (unscaled) frame time, so music and menu sounds go on at time scale 0.
//
// A silent source costs nothing per frame: the service visits only the
// sources on its sounding list (a source is on it from Play or PlayOneShot
// until its last sound ends or is stopped, paused ones included), and walks
// every source only when the player's volumes change.
//
// The library holds the built-in sounds (ClipLibrary::AddBuiltins) and every
// assets/audio/<name>.wav found at start-up, under <name>; a file may replace
// a built-in.
//
// The device is silent unless the application asks for sound
// (InstallAudioService(engine, true)); even then PRIMEVAL_SILENT_AUDIO=1 or a
// missing sound card keeps it silent. Play state is the same either way.
//
// Console command (registered by InstallAudioService):
//   audio OBJECT -> {"sources": [{every AudioSource field, "playing", "paused", "enabled", "time"}]}
#pragma once

#include <memory>
#include <vector>

#include "platform/services/audio/audio_clip_ref.h"
#include "platform/services/audio/audio_device.h"
#include "platform/services/audio/audio_listener.h"
#include "platform/services/audio/clip_library.h"
#include "platform/engine/engine.h"

namespace eng {

class AudioSource;
class AudioListenerComponent;

class AudioService : public EngineService {
public:
    AudioService(Engine& engine, const AudioDeviceOptions& options);

    AudioDevice& device() { return device_; }
    ClipLibrary& clips() { return library_; }
    const ClipLibrary& clips() const { return library_; }
    // Null for an empty or unknown name.
    std::shared_ptr<const AudioClip> FindClip(const AudioClipRef& clip) const { return library_.Find(clip.name); }
    // The listener the mix was heard from this frame; null when every listener is off.
    const AudioListenerComponent* heardListener() const { return heard_; }

    // While suspended (the window is away) every source is silent, whatever
    // plays it again meanwhile.
    void SetSuspended(bool suspended) { suspended_ = suspended; }
    bool suspended() const { return suspended_; }

    void AfterLateUpdate(double scaledDt) override;

    // The player's volume for a group now (master times music or effects),
    // zero while suspended.
    float GroupGain(bool music) const;
    // Sources the frame visits: those sounding or holding a paused sound.
    size_t SoundingSourceCount() const { return sounding_.size(); }

    static Json DescribeSource(const AudioSource& source);

private:
    friend class AudioSource;

    void LoadAssetClips();
    void JoinSounding(AudioSource& source);
    void LeaveSounding(AudioSource& source);

    Engine& engine_;
    AudioDevice device_;
    ClipLibrary library_;
    AudioListener ears_;  // after device_: it unregisters from it
    const AudioListenerComponent* heard_ = nullptr;
    Vec3 lastEarPosition_;
    bool hasEarPosition_ = false;
    bool suspended_ = false;
    // The group gains every source was last given; a change walks them all.
    float musicGain_ = 1;
    float effectsGain_ = 1;
    bool gainsGiven_ = false;
    std::vector<AudioSource*> sounding_;  // in no order; each source knows its slot
};

// Registers "AudioSource" and "AudioListener".
void RegisterAudioKinds();
// Adds the AudioService and its console command. `openDevice` false keeps
// the device silent (tests, headless runs).
AudioService& InstallAudioService(Engine& engine, bool openDevice);

}  // namespace eng
