// The "AudioSource" component (class eng::AudioSource): a sound emitter on a
// scene object. Its fields are the clip and the designer settings
// (AudioSourceSettings, which its mix state reads in place, so game code may
// simply assign them). The AudioService moves
// it with its object every frame in real time, so sound goes on while the
// game is paused.
//
// A source sounds only while its object is active and the component enabled:
// disabling either stops it, and enabling it again with `playOnAwake` plays
// the clip from the start. A clip name that the library does not hold plays
// nothing and is logged once: when the source next plays, or on the next
// frame if it is sounding.
//
// Most sources (a roar per raptor) are silent nearly all the time, so only
// the sounding ones cost anything per frame: the service keeps a list of
// them, joined by Play / PlayOneShot and left when the last sound ends, is
// stopped or the source goes. A joining source takes its object's position
// at that moment as the last one heard, so its first frame's velocity (and
// Doppler shift) is the object's movement after the call; until that frame's
// audio update (later in the same frame) its voice starts unshifted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/services/audio/audio_clip_ref.h"
#include "platform/services/audio/audio_source_state.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

template <>
struct eng::EnumNames<eng::AudioRolloff> {
    static constexpr std::pair<const char*, eng::AudioRolloff> items[] = {
        {"Logarithmic", eng::AudioRolloff::Logarithmic}, {"Linear", eng::AudioRolloff::Linear}};
};

namespace eng {

class AudioService;

// The settings (mute, volume, pitch, spatialBlend, dopplerLevel, the three
// bypass switches, minDistance, maxDistance, rolloff, playOnAwake, loop) are
// declared once, in AudioSourceSettings; `playOnAwake` plays the clip whenever
// the source is enabled.
class AudioSource : public Component, public AudioSourceSettings {
public:
    AudioClipRef clip;

    // Run time, not saved: set on the game's music so the music volume, not
    // the effects volume, applies to it.
    bool isMusic = false;
    // Run time: the player's volume for this source's group (master times
    // music or effects), set by the AudioService: every frame while the
    // source sounds, on every source when the volumes change, and when it
    // starts to sound.
    float groupGain = 1;
    // Run time: the clip last started (Play from the start or a one-shot) and
    // its number among all starts of the run (0 before any), for captions.
    std::string lastStartedClip;
    uint64_t lastStartNumber = 0;
    // How many sounds have started in this run, over every source.
    static uint64_t StartCount();

    ~AudioSource() override;

    static void Describe(TypeBuilder<AudioSource>& t);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Plays the clip from the start; a paused source resumes instead, so
    // "play if not playing" continues music where it was paused.
    void Play();
    // Plays `clip` once over whatever sounds, leaving `clip` (the field) alone.
    void PlayOneShot(const AudioClipRef& oneShot);
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale);
    void Pause();
    void UnPause();
    void Stop();
    bool IsPlaying() const;  // the clip or a one-shot sounds and is not paused
    bool isPaused() const;
    float time() const;  // seconds into the clip

    // The mix state, for the console and tests; null before Awake or
    // without an audio service.
    const AudioSourceState* state() const { return state_.get(); }

private:
    friend class AudioService;

    // Called by the AudioService once per frame with real seconds, while the
    // source is on its list of sounding sources.
    void Tick(float realDt);
    // Joins or leaves the service's list to match what the state plays.
    void SyncSounding();
    void ApplyGroupGain(float gain);

    bool OpIsPlaying() { return IsPlaying(); }  // op takes non-const members
    void OpPlayOneShot(const AudioClipRef& c) { PlayOneShot(c); }
    bool Ready();  // the clip and the group gain passed to the state; false without a service
    void NoteStarted(const std::string& name);
    std::shared_ptr<const AudioClip> Lookup(const std::string& name);

    AudioService* service_ = nullptr;
    int32_t soundingSlot_ = -1;  // place in the service's list of sounding sources; -1 when off it
    std::unique_ptr<AudioSourceState> state_;
    std::string boundClip_;  // the clip name `state_` holds
    std::string warnedClip_;
    Vec3 lastPosition_;
    bool hasLastPosition_ = false;
};

}  // namespace eng
