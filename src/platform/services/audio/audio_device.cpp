/*
 * Plays clips through a fixed pool of OpenAL sources created when the device opens. Callers start
 * a voice, steer it through its handle and must stop it to return it to the pool. Sample data is
 * uploaded once per clip and cached, and Update frees the copies of clips that are gone. Without a
 * context the device is silent: the pool stays empty, so no handle resolves and voice calls do
 * nothing.
 */
#include "platform/services/audio/audio_device.h"

#include <al.h>
#include <alc.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "platform/services/audio/audio_clip.h"
#include "platform/services/audio/audio_listener.h"

namespace eng {

namespace {

bool SilentByEnvironment() {
    const char* v = std::getenv("PRIMEVAL_SILENT_AUDIO");
    // Unset, empty and "0" leave sound on; any other value silences it.
    return v && *v && std::string_view(v) != "0";
}

}  // namespace

// Every voice is a listener-relative OpenAL source with distance attenuation
// and Doppler switched off: AudioSourceState computes gain, pitch and
// direction itself (per-source Doppler level, spatial blend and roll-off have
// no OpenAL equivalent), so the device only hands them on.
struct AudioDevice::Impl {
    struct Voice {
        ALuint source = 0;
        // Counts how often this slot was released, so that a handle from an earlier use no longer
        // matches.
        uint32_t generation = 0;
        bool busy = false;
        std::shared_ptr<const AudioClip> clip;  // keeps the buffer's samples alive
    };
    struct Buffer {
        // Weak, so the cache itself does not keep a clip in memory.
        std::weak_ptr<const AudioClip> clip;
        ALuint buffer = 0;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string name;
    std::vector<Voice> voices;
    // Keyed by address, which can be reused after a clip is freed; an entry therefore counts only
    // while its weak pointer is alive.
    std::unordered_map<const AudioClip*, Buffer> buffers;

    // On failure nothing stays open and context is null, which is what IsSilent tests.
    bool Open(const AudioDeviceOptions& options, std::string& failure) {
        device = alcOpenDevice(options.deviceName.empty() ? nullptr : options.deviceName.c_str());
        if (!device) {
            failure = options.deviceName.empty() ? "no audio output device could be opened"
                                                 : "audio device \"" + options.deviceName + "\" could not be opened";
            return false;
        }
        context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) {
            failure = "the audio device opened but no mixing context could be created";
            Close();
            return false;
        }
        const ALCchar* deviceLabel = alcGetString(device, ALC_DEVICE_SPECIFIER);
        name = deviceLabel ? deviceLabel : "audio device";
        alDistanceModel(AL_NONE);
        alDopplerFactor(0.0f);
        alListenerf(AL_GAIN, 0.0f);  // silent until a listener is enabled
        // At least one source is tried even if the options ask for zero or fewer.
        for (int i = 0; i < std::max(1, options.voiceCount); ++i) {
            Voice v;
            // Clears any older error, so the check below reports on alGenSources alone.
            alGetError();
            alGenSources(1, &v.source);
            if (alGetError() != AL_NO_ERROR) break;  // the mixer has fewer channels; use what we got
            alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(v.source, AL_ROLLOFF_FACTOR, 0.0f);
            voices.push_back(std::move(v));
        }
        return true;
    }

    // Order matters: OpenAL refuses to delete a buffer still attached to a source, so sources go
    // first. Both need the current context, and the context must go before its device. Everything
    // is emptied or nulled, so calling this on a device that never opened, or twice, does nothing.
    void Close() {
        for (Voice& v : voices) {
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
            alDeleteSources(1, &v.source);
        }
        voices.clear();
        for (auto& [key, b] : buffers) alDeleteBuffers(1, &b.buffer);
        buffers.clear();
        if (context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            context = nullptr;
        }
        if (device) {
            alcCloseDevice(device);
            device = nullptr;
        }
    }

    ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) {
            if (!it->second.clip.expired()) return it->second.buffer;
            alDeleteBuffers(1, &it->second.buffer);  // a new clip at a freed address
            buffers.erase(it);
        }
        Buffer b;
        b.clip = clip;
        // alBufferData copies the samples, so later changes to the clip's vector would not be
        // heard while this buffer is cached.
        alGenBuffers(1, &b.buffer);
        alBufferData(b.buffer, AL_FORMAT_MONO16, clip->samples.data(),
                     static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)), clip->sampleRate);
        buffers.emplace(clip.get(), b);
        return b.buffer;
    }

    // Clips nobody holds any more: free their OpenAL copies. Voices hold their
    // clip, so an expired buffer is never attached to one.
    void PruneBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Checks range, use and generation. If slot 3 was started at generation 7 and then stopped, it
    // is at 8, and the old handle {3, 7} finds nothing even when the slot plays another sound.
    Voice* Find(VoiceHandle h) {
        if (h.index < 0 || static_cast<size_t>(h.index) >= voices.size()) return nullptr;
        Voice& v = voices[static_cast<size_t>(h.index)];
        return v.busy && v.generation == h.generation ? &v : nullptr;
    }

    static void Apply(ALuint source, const VoiceMix& mix) {
        alSourcef(source, AL_GAIN, std::max(0.0f, mix.gain));
        alSourcef(source, AL_PITCH, std::clamp(mix.pitch, 0.01f, 8.0f));  // OpenAL needs a positive pitch
        // Our axes are left-handed with Z forward; OpenAL's are right-handed
        // and look down -Z, so forward flips sign.
        alSource3f(source, AL_POSITION, mix.direction.x, mix.direction.y, -mix.direction.z);
        alSourcei(source, AL_LOOPING, mix.loop ? AL_TRUE : AL_FALSE);
    }
};

// Failing to open a device is not an error for the caller: it is logged and the object stays
// usable in silent mode.
AudioDevice::AudioDevice(Log& log, AudioDeviceOptions options) : impl_(std::make_unique<Impl>()) {
    if (options.forceSilent || SilentByEnvironment()) {
        log.Info("audio: silent mode requested; no sound will play");
        return;
    }
    std::string failure;
    if (!impl_->Open(options, failure)) {
        log.Warning("audio: " + failure + "; running silent (no sound will play)");
        return;
    }
    log.Info("audio: output on " + impl_->name);
}

AudioDevice::~AudioDevice() {
    // Listeners are held as raw pointers, so they have to unregister while this object still
    // exists.
    assert(listeners_.empty() && "destroy every AudioListener before the AudioDevice");
    impl_->Close();
}

bool AudioDevice::IsSilent() const { return impl_->context == nullptr; }

const std::string& AudioDevice::DeviceName() const { return impl_->name; }

// With several enabled, the one registered first wins.
const AudioListener* AudioDevice::ActiveListener() const {
    for (const AudioListener* l : listeners_)
        if (l->IsEnabled()) return l;
    return nullptr;
}

void AudioDevice::Update() {
    // OpenAL calls need a current context, and silent mode has none.
    if (IsSilent()) return;
    alListenerf(AL_GAIN, MasterGain());
    impl_->PruneBuffers();
}

// Includes paused voices and those that have played to their end but were not stopped yet.
int AudioDevice::BusyVoices() const {
    int n = 0;
    for (const Impl::Voice& v : impl_->voices) n += v.busy ? 1 : 0;
    return n;
}

AudioDevice::VoiceHandle AudioDevice::StartVoice(const std::shared_ptr<const AudioClip>& clip, const VoiceMix& mix) {
    if (IsSilent() || !clip || clip->IsEmpty()) return {};
    auto& voices = impl_->voices;
    auto it = std::find_if(voices.begin(), voices.end(), [](const Impl::Voice& v) { return !v.busy; });
    // A full pool drops the new sound; no playing voice is cut off for it.
    if (it == voices.end()) return {};
    it->busy = true;
    it->clip = clip;
    alSourcei(it->source, AL_BUFFER, static_cast<ALint>(impl_->BufferFor(clip)));
    // The mix is applied before playback starts, so the first samples do not come out with the
    // slot's previous gain or position.
    Impl::Apply(it->source, mix);
    alSourcePlay(it->source);
    return {static_cast<int32_t>(it - voices.begin()), it->generation};
}

void AudioDevice::SetVoice(VoiceHandle voice, const VoiceMix& mix) {
    if (Impl::Voice* v = impl_->Find(voice)) Impl::Apply(v->source, mix);
}

void AudioDevice::PauseVoice(VoiceHandle voice, bool paused) {
    Impl::Voice* v = impl_->Find(voice);
    if (!v) return;
    if (paused) {
        alSourcePause(v->source);
    } else {
        ALint state = 0;
        alGetSourcei(v->source, AL_SOURCE_STATE, &state);
        // Only a paused source is resumed. alSourcePlay on a playing source would restart it from
        // the beginning, and on a finished one would play it again.
        if (state == AL_PAUSED) alSourcePlay(v->source);  // resumes from where it paused
    }
}

void AudioDevice::StopVoice(VoiceHandle voice) {
    Impl::Voice* v = impl_->Find(voice);
    if (!v) return;
    alSourceStop(v->source);
    // Detach before letting go of the clip: if this was its last owner, the next PruneBuffers
    // deletes the buffer, which OpenAL allows only when no source uses it.
    alSourcei(v->source, AL_BUFFER, 0);
    v->clip.reset();
    // Reaching the end of a sound does not free the slot; it becomes available to StartVoice here.
    v->busy = false;
    ++v->generation;
}

void AudioDevice::RegisterListener(AudioListener* listener) { listeners_.push_back(listener); }

void AudioDevice::UnregisterListener(AudioListener* listener) {
    // A listener that is not in the list is ignored, and the order of the others, which decides
    // the active one, is kept.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace eng
