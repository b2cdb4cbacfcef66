// AudioSourceState: one sound emitter on a scene object — play,
// play-one-shot, pause and stop, mixed by the settings it is given. The
// engine's audio source component owns one, hands it its own settings (read
// in place, never copied, so game code may assign them at any time) and calls
// Update each frame with the object's position.
//
// Play time is tracked here, not asked of the mixer, so IsPlaying() is the
// same with a sound card or in silent mode: a clip plays for
// length / |pitch| seconds of real time; loops play until stopped; mute
// keeps it playing, silently. While anything sounds it borrows voices from
// the AudioDevice (one for the clip, one per one-shot) and returns them when
// done.
//
// Update takes real (unscaled) seconds: sound keeps going while the game is
// paused at time scale 0, as the menus' music must. It does not allocate.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/services/audio/audio_device.h"
#include "platform/core/math.h"

namespace eng {

enum class AudioRolloff : uint8_t {
    Logarithmic,  // gain = minDistance / distance, distance held to [min, max]
    Linear,       // gain falls from 1 at minDistance to 0 at maxDistance
};

// The designer-facing settings; the AudioSource component is made of these
// (plus its clip) and its property table binds them.
struct AudioSourceSettings {
    bool mute = false;
    float volume = 1;        // 0..1
    float pitch = 1;         // playback rate; 2 plays twice as fast (and an octave up)
    float spatialBlend = 0;  // 0 = 2-D (no position, no distance), 1 = fully 3-D
    float dopplerLevel = 1;  // 0 = no Doppler shift
    // The mix has no effect chain, listener effects or reverb zones yet, so
    // the three bypass switches are kept for scene data and change nothing.
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;
    float minDistance = 1;    // scene units; full volume within
    float maxDistance = 500;  // scene units
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
    bool playOnAwake = true;  // read by the component when the object wakes
    bool loop = false;
};

class AudioSourceState {
public:
    // One-shots that can overlap on one source; a further one replaces the oldest.
    static constexpr int kMaxOneShots = 8;

    // `settings` must outlive the state.
    AudioSourceState(AudioDevice& device, const AudioSourceSettings& settings);
    ~AudioSourceState();
    AudioSourceState(const AudioSourceState&) = delete;
    AudioSourceState& operator=(const AudioSourceState&) = delete;

    const AudioSourceSettings& Settings() const { return settings_; }
    // The player's volume for the source's group (master times music or
    // effects); it scales `volume` in the mix.
    void SetGroupGain(float gain) { groupGain_ = gain; }
    float EffectiveVolume() const { return settings_.volume * groupGain_; }

    // Changing the clip stops the clip that was playing (one-shots go on).
    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }

    // Plays the clip from the start (restarting it if it was playing). No clip: nothing.
    void Play();
    // Plays `clip` once over whatever is playing, without touching Clip().
    void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale = 1);
    void Pause();  // everything on this source, keeping positions
    void UnPause();
    void Stop();  // the clip and all one-shots

    // True while the clip or a one-shot is sounding and not paused.
    bool IsPlaying() const;
    // True while the clip or a one-shot is under way, paused or not: the
    // source needs Update every frame until this turns false.
    bool HasPlayback() const { return main_.active || oneShotCount_ > 0; }
    bool IsPaused() const { return paused_; }
    // Position in the clip, seconds of clip time.
    float TimeSeconds() const { return main_.active ? main_.clipTime : 0.0f; }

    void SetPosition(Vec3 position) { position_ = position; }
    void SetVelocity(Vec3 unitsPerSecond) { velocity_ = unitsPerSecond; }

    void Update(float realDtSeconds);

    // The mix last computed by Update (or a play call); gain excludes the
    // listener's master gain and any one-shot volume scale. A source that is
    // not updated while silent keeps the mix of its last sound.
    const VoiceMix& Mix() const { return mix_; }

    // Distance gain alone for these settings, 0..1.
    static float DistanceGain(const AudioSourceSettings& settings, float distance);

private:
    struct Playback {
        std::shared_ptr<const AudioClip> clip;
        AudioDevice::VoiceHandle voice;
        float clipTime = 0;  // seconds of clip time played
        float volumeScale = 1;
        bool active = false;
    };

    void ComputeMix();
    void Release(Playback& p);
    void Push(Playback& p);
    VoiceMix MixFor(const Playback& p, bool loop) const;

    AudioDevice& device_;
    const AudioSourceSettings& settings_;
    float groupGain_ = 1;
    std::shared_ptr<const AudioClip> clip_;
    Playback main_;
    std::array<Playback, kMaxOneShots> oneShots_;
    int oneShotCount_ = 0;  // active entries of oneShots_; none lets Update skip them
    bool paused_ = false;
    Vec3 position_;
    Vec3 velocity_;
    VoiceMix mix_;
};

}  // namespace eng
