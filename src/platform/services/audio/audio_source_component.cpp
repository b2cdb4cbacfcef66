/*
 * Turns the component's fields and calls into playback in an AudioSourceState, and keeps the
 * source's place on the service's sounding list in step with it. Play, PlayOneShot and Tick go
 * through Ready first, which brings the clip, group gain and starting position up to date. After a
 * sound starts or ends, SyncSounding joins or leaves the list. Awake creates the state; before
 * that, or without a service, the playback calls do nothing.
 */
#include "platform/services/audio/audio_source_component.h"

#include "platform/services/audio/audio_service.h"
#include "platform/engine/engine.h"

namespace eng {

// The fields named here are also what DescribeSource writes out; run-time members such as isMusic
// and groupGain are not among them.
void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip);
    t.field("mute", &AudioSource::mute);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("spatialBlend", &AudioSource::spatialBlend);
    t.field("dopplerLevel", &AudioSource::dopplerLevel);
    t.field("bypassEffects", &AudioSource::bypassEffects);
    t.field("bypassListenerEffects", &AudioSource::bypassListenerEffects);
    t.field("bypassReverbZones", &AudioSource::bypassReverbZones);
    t.field("minDistance", &AudioSource::minDistance);
    t.field("maxDistance", &AudioSource::maxDistance);
    t.field("rolloff", &AudioSource::rolloff);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("loop", &AudioSource::loop);
    t.op("Play", &AudioSource::Play);
    t.op("PlayOneShot", &AudioSource::OpPlayOneShot);
    t.op("Pause", &AudioSource::Pause);
    t.op("UnPause", &AudioSource::UnPause);
    t.op("Stop", &AudioSource::Stop);
    t.op("IsPlaying", &AudioSource::OpIsPlaying);
    t.property("isPaused", &AudioSource::isPaused);
    t.property("time", &AudioSource::time);
}

AudioSource::~AudioSource() {
    // The service's list holds raw pointers, so a source destroyed while sounding has to take
    // itself off.
    if (service_ && soundingSlot_ >= 0) service_->LeaveSounding(*this);
}

void AudioSource::Awake() {
    AudioService* service = engine().service<AudioService>();
    if (!service) {
        engine().log().Error("AudioSource on '" + gameObject().name() +
                             "' stays silent: call InstallAudioService before creating audio sources");
        return;
    }
    service_ = service;
    // The state refers to the settings base of this same object. That base outlives it, because
    // members are destroyed before base classes.
    state_ = std::make_unique<AudioSourceState>(service->device(), static_cast<const AudioSourceSettings&>(*this));
    // Right from the first sound, even one started before the service's next frame.
    ApplyGroupGain(service->GroupGain(isMusic));
}

void AudioSource::OnEnable() {
    // The object may have moved while disabled; Ready then takes a new position, so the jump does
    // not count as velocity.
    hasLastPosition_ = false;
    if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
    // Stop also clears the pause, so a Play on the next enable starts the clip instead of
    // resuming.
    if (state_) state_->Stop();
    SyncSounding();
}

// The slot doubles as the membership test, so repeated calls neither join twice nor leave twice.
void AudioSource::SyncSounding() {
    if (!service_ || !state_) return;
    const bool sounding = state_->HasPlayback();
    if (sounding && soundingSlot_ < 0) service_->JoinSounding(*this);
    else if (!sounding && soundingSlot_ >= 0) service_->LeaveSounding(*this);
}

void AudioSource::ApplyGroupGain(float gain) {
    groupGain = gain;
    if (state_) state_->SetGroupGain(gain);
}

std::shared_ptr<const AudioClip> AudioSource::Lookup(const std::string& name) {
    auto* service = engine().service<AudioService>();
    auto found = service ? service->clips().Find(name) : nullptr;
    // Remembers just the last missing name: asking for it again stays quiet, while two missing
    // names used in turn are logged each time.
    if (!found && warnedClip_ != name) {
        warnedClip_ = name;
        engine().log().Warning("AudioSource on '" + gameObject().name() + "': no audio clip '" + name + "'");
    }
    return found;
}

bool AudioSource::Ready() {
    if (!state_) return false;
    if (soundingSlot_ < 0) {
        // Silent until now, so nothing followed the object: the sound starts
        // from where it is, and its first frame's velocity is measured from
        // here (the creatures move after the behaviours that start sounds).
        groupGain = service_->GroupGain(isMusic);
        hasLastPosition_ = false;
        state_->SetVelocity({});
    }
    state_->SetGroupGain(groupGain);
    // A changed name is looked up once and recorded even when nothing was found, so a missing clip
    // is not searched for on every Tick. Changing the field while the clip sounds ends that sound
    // at the next Ready; one-shots go on.
    if (clip.name != boundClip_) {
        state_->SetClip(clip.empty() ? nullptr : Lookup(clip.name));
        boundClip_ = clip.name;
    }
    if (!hasLastPosition_) {
        lastPosition_ = transform().position();
        hasLastPosition_ = true;
        state_->SetPosition(lastPosition_);
    }
    return true;
}

void AudioSource::Play() {
    if (!Ready()) return;
    if (state_->IsPaused()) {
        state_->UnPause();
        return;
    }
    if (clip.empty()) return;
    state_->Play();
    // Has to follow the state's Play, since joining depends on there being playback.
    SyncSounding();
    NoteStarted(clip.name);
}

namespace {
uint64_t startCount = 0;  // one thread; numbers only grow, so a reader never sees one twice
}  // namespace

uint64_t AudioSource::StartCount() { return startCount; }

void AudioSource::NoteStarted(const std::string& name) {
    lastStartedClip = name;
    // Incremented before it is stored: the first start gets 1, which leaves 0 to mean none yet.
    lastStartNumber = ++startCount;
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot) { PlayOneShot(oneShot, 1.0f); }

// The scale is clamped to 0..1 by the state, so 1.5 sounds like 1. A name the library lacks leaves
// the list and the start number unchanged.
void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    if (!Ready() || oneShot.empty()) return;
    if (auto c = Lookup(oneShot.name)) {
        state_->PlayOneShot(c, volumeScale);
        SyncSounding();
        NoteStarted(oneShot.name);
    }
}

void AudioSource::Pause() {
    if (state_) state_->Pause();
}
void AudioSource::UnPause() {
    if (state_) state_->UnPause();
}
void AudioSource::Stop() {
    if (state_) state_->Stop();
    SyncSounding();
}
bool AudioSource::IsPlaying() const { return state_ && state_->IsPlaying(); }
bool AudioSource::isPaused() const { return state_ && state_->IsPaused(); }
float AudioSource::time() const { return state_ ? state_->TimeSeconds() : 0.0f; }

// The velocity is taken before lastPosition_ is overwritten, and both velocity and position are
// set before Update, which mixes with them. Moving 3 units in 0.1 s gives 30 units per second; a
// zero step gives zero velocity instead of a division by zero.
void AudioSource::Tick(float realDt) {
    if (!Ready()) return;
    const Vec3 p = transform().position();
    state_->SetVelocity(realDt > 0 ? (p - lastPosition_) / realDt : Vec3{});
    state_->SetPosition(p);
    lastPosition_ = p;
    state_->Update(realDt);
    // Update may have ended the last sound. Leaving here changes the list under the service's
    // loop, which allows for it.
    SyncSounding();
}

}  // namespace eng
