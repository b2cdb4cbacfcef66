/*
 * Keeps a main clip and a set of one-shots running on its own clock, and turns settings, listener
 * and motion into what their voices should sound like. Update advances the clip times, releases
 * what has run out, then has ComputeMix build one shared mix that Push sends to the voices. A
 * playback without a valid voice still keeps time and ends on schedule. One pause flag covers the
 * main clip and the one-shots alike.
 */
#include "platform/services/audio/audio_source_state.h"

#include <algorithm>
#include <cmath>

#include "platform/services/audio/audio_clip.h"
#include "platform/services/audio/audio_listener.h"

namespace eng {

namespace {
// Scene units are metres; speed of sound in air.
constexpr float kSpeedOfSound = 343.0f;
}  // namespace

AudioSourceState::AudioSourceState(AudioDevice& device, const AudioSourceSettings& settings)
    : device_(device), settings_(settings) {}

AudioSourceState::~AudioSourceState() { Stop(); }

void AudioSourceState::SetClip(std::shared_ptr<const AudioClip> clip) {
    // Setting the same clip again leaves it playing; a different one ends the main playback but
    // not the one-shots.
    if (clip == clip_) return;
    Release(main_);
    clip_ = std::move(clip);
}

void AudioSourceState::Release(Playback& p) {
    // The count covers active one-shots, so the main playback and idle slots must not lower it.
    if (p.active && &p != &main_) --oneShotCount_;
    if (p.voice.IsValid()) device_.StopVoice(p.voice);
    p = Playback{};
}

void AudioSourceState::Play() {
    if (!clip_ || clip_->IsEmpty()) return;
    // The old voice goes back first, so a restart can reuse it when the others are busy. Unpausing
    // comes after that, so the old sound is not resumed; paused one-shots are.
    Release(main_);
    UnPause();
    main_.clip = clip_;
    main_.active = true;
    // The mix may be stale or never computed, as Update might not have run yet, and the voice
    // starts with it.
    ComputeMix();
    main_.voice = device_.StartVoice(clip_, MixFor(main_, settings_.loop));
}

void AudioSourceState::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale) {
    if (!clip || clip->IsEmpty()) return;
    Playback* slot = nullptr;
    // A free slot wins at once. With all busy, the longest-played one is replaced: of 0.2, 1.5 and
    // 0.7 s, the one at 1.5 s goes, however much of it is left.
    for (Playback& p : oneShots_) {
        if (!p.active) {
            slot = &p;
            break;
        }
        if (!slot || p.clipTime > slot->clipTime) slot = &p;  // else the one furthest along
    }
    Release(*slot);
    slot->clip = clip;
    slot->volumeScale = Clamp01(volumeScale);
    slot->active = true;
    ++oneShotCount_;
    ComputeMix();
    slot->voice = device_.StartVoice(clip, MixFor(*slot, false));
    // A one-shot started during a pause waits with the rest until UnPause; its clip time stands
    // still too.
    if (paused_) device_.PauseVoice(slot->voice, true);
}

void AudioSourceState::Pause() {
    if (paused_) return;
    paused_ = true;
    device_.PauseVoice(main_.voice, true);
    for (Playback& p : oneShots_) device_.PauseVoice(p.voice, true);
}

void AudioSourceState::UnPause() {
    if (!paused_) return;
    paused_ = false;
    device_.PauseVoice(main_.voice, false);
    for (Playback& p : oneShots_) device_.PauseVoice(p.voice, false);
}

void AudioSourceState::Stop() {
    Release(main_);
    for (Playback& p : oneShots_) Release(p);
    paused_ = false;
}

bool AudioSourceState::IsPlaying() const { return !paused_ && HasPlayback(); }

void AudioSourceState::Update(float realDtSeconds) {
    // A pause or a zero step freezes the clip times, but the mix below is still refreshed.
    if (!paused_ && realDtSeconds > 0) {
        // Pitch is a playback rate: clip time runs |pitch| times as fast.
        float clipDt = realDtSeconds * std::fabs(settings_.pitch);
        if (main_.active) {
            // At pitch 2, a step of 0.1 s moves 0.2 s through the clip. The Doppler shift is left
            // out, so play time does not depend on the listener.
            main_.clipTime += clipDt;
            float length = main_.clip->LengthSeconds();
            if (main_.clipTime >= length) {
                // The remainder keeps the overshoot: a 2 s clip that reaches 2.3 s goes on at 0.3
                // s, even after a step longer than the clip.
                if (settings_.loop) main_.clipTime = std::fmod(main_.clipTime, length);
                else Release(main_);
            }
        }
        if (oneShotCount_ > 0)
            for (Playback& p : oneShots_) {
                if (!p.active) continue;
                p.clipTime += clipDt;
                if (p.clipTime >= p.clip->LengthSeconds()) Release(p);
            }
    }
    ComputeMix();
    Push(main_);
    if (oneShotCount_ > 0)
        for (Playback& p : oneShots_) Push(p);
}

void AudioSourceState::Push(Playback& p) {
    if (!p.active || !p.voice.IsValid()) return;
    device_.SetVoice(p.voice, MixFor(p, &p == &main_ && settings_.loop));
}

VoiceMix AudioSourceState::MixFor(const Playback& p, bool loop) const {
    VoiceMix m = mix_;
    // The source's shared gain stays untouched: at 0.6, a one-shot scaled by 0.5 gets 0.3.
    m.gain *= p.volumeScale;
    m.loop = loop;
    return m;
}

float AudioSourceState::DistanceGain(const AudioSourceSettings& s, float distance) {
    // The floor avoids dividing zero by zero, and maxD never falls below minD. With a range of 2
    // to 10, distance 4 gives 0.75 linear and 0.5 logarithmic; beyond 10, linear is 0 and
    // logarithmic stays at 0.2. If both limits are equal, the two linear returns catch every
    // distance before the division.
    float minD = std::max(s.minDistance, 1e-3f);
    float maxD = std::max(s.maxDistance, minD);
    if (s.rolloff == AudioRolloff::Linear) {
        if (distance <= minD) return 1;
        if (distance >= maxD) return 0;
        return 1 - (distance - minD) / (maxD - minD);
    }
    return minD / Clamp(distance, minD, maxD);
}

void AudioSourceState::ComputeMix() {
    const AudioListener* listener = device_.ActiveListener();
    Vec3 earPos = listener ? listener->Position() : Vec3{};
    Quat earRot = listener ? listener->Rotation() : Quat::Identity();
    Vec3 earVel = listener ? listener->Velocity() : Vec3{};

    float blend = Clamp01(settings_.spatialBlend);
    Vec3 toSource = position_ - earPos;
    float distance = Length(toSource);
    float gain = settings_.mute ? 0.0f : Clamp01(settings_.volume) * Clamp01(groupGain_);
    // Blend fades the effect of distance: a distance gain of 0.2 at blend 0.5 gives 0.6, and at
    // blend 0 distance changes nothing.
    gain *= Lerp(1.0f, DistanceGain(settings_, distance), blend);

    Vec3 direction;
    float pitch = std::fabs(settings_.pitch);
    // A source at the ears has no usable direction: it stays centred and unshifted, and the
    // division by distance is avoided.
    if (blend > 0 && distance > 1e-4f) {
        Vec3 n = toSource / distance;
        // A partly 2-D source is pulled towards straight ahead, i.e. centred.
        Vec3 local = Lerp(Vec3::Forward(), earRot.Inverse() * n, blend);
        float len = Length(local);
        // The blend can cancel out: straight behind at 0.5 gives a zero vector, which is kept as
        // centred.
        direction = len > 1e-4f ? local / len : Vec3{};

        float level = std::max(0.0f, settings_.dopplerLevel) * blend;
        if (level > 0) {
            // Velocities along the line towards the source, held well below
            // the speed of sound so the shift stays finite.
            float limit = 0.5f * kSpeedOfSound;
            float earTowards = Clamp(Dot(earVel, n) * level, -limit, limit);
            float sourceAway = Clamp(Dot(velocity_, n) * level, -limit, limit);
            // n points from ear to source, so an approaching ear raises the pitch and a receding
            // source lowers it. A source receding at 34.3 from a still ear, at level 1, gives 343
            // / 377.3, about 0.91. The limits keep the factor between one third and 3.
            pitch *= (kSpeedOfSound + earTowards) / (kSpeedOfSound + sourceAway);
        }
    }
    mix_ = {gain, pitch, direction, settings_.loop};
}

}  // namespace eng
