#include "platform/services/audio/audio_source_component.h"

#include "platform/services/audio/audio_service.h"
#include "platform/engine/engine.h"

namespace eng {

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

void AudioSource::Awake() {
    AudioService* service = engine().service<AudioService>();
    if (!service) {
        engine().log().Error("AudioSource on '" + gameObject().name() +
                             "' stays silent: call InstallAudioService before creating audio sources");
        return;
    }
    state_ = std::make_unique<AudioSourceState>(service->device(), static_cast<const AudioSourceSettings&>(*this));
}

void AudioSource::OnEnable() {
    hasLastPosition_ = false;
    if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
    if (state_) state_->Stop();
}

std::shared_ptr<const AudioClip> AudioSource::Lookup(const std::string& name) {
    auto* service = engine().service<AudioService>();
    auto found = service ? service->clips().Find(name) : nullptr;
    if (!found && warnedClip_ != name) {
        warnedClip_ = name;
        engine().log().Warning("AudioSource on '" + gameObject().name() + "': no audio clip '" + name + "'");
    }
    return found;
}

bool AudioSource::Ready() {
    if (!state_) return false;
    state_->SetGroupGain(groupGain);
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
    NoteStarted(clip.name);
}

namespace {
uint64_t startCount = 0;  // one thread; numbers only grow, so a reader never sees one twice
}  // namespace

uint64_t AudioSource::StartCount() { return startCount; }

void AudioSource::NoteStarted(const std::string& name) {
    lastStartedClip = name;
    lastStartNumber = ++startCount;
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot) { PlayOneShot(oneShot, 1.0f); }

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    if (!Ready() || oneShot.empty()) return;
    if (auto c = Lookup(oneShot.name)) {
        state_->PlayOneShot(c, volumeScale);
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
}
bool AudioSource::IsPlaying() const { return state_ && state_->IsPlaying(); }
bool AudioSource::isPaused() const { return state_ && state_->IsPaused(); }
float AudioSource::time() const { return state_ ? state_->TimeSeconds() : 0.0f; }

void AudioSource::Tick(float realDt) {
    if (!Ready()) return;
    const Vec3 p = transform().position();
    state_->SetVelocity(realDt > 0 ? (p - lastPosition_) / realDt : Vec3{});
    state_->SetPosition(p);
    lastPosition_ = p;
    state_->Update(realDt);
}

}  // namespace eng
