/*
 * Loads the clip library at start-up, then once per frame picks the listener, works out the group
 * volumes and advances the sources that sound. The order within the frame matters: the ears are
 * placed first, because a source computes its mix from them, and the device is updated last.
 * Sources enter and leave the sounding list through JoinSounding and LeaveSounding, even while the
 * frame is walking it. Suspension acts through the group gain alone, so play time runs on unheard.
 */
#include "platform/services/audio/audio_service.h"

#include <algorithm>
#include <filesystem>

#include "platform/services/audio/audio_listener_component.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/services/audio/weather_sound.h"

namespace eng {

// The service's own ears start disabled and stay so until AfterLateUpdate finds an enabled
// listener.
AudioService::AudioService(Engine& engine, const AudioDeviceOptions& options)
    : engine_(engine), device_(engine.log(), options), ears_(device_, false) {
    // Built-ins before files: this order lets a file take over a built-in's name.
    library_.AddBuiltins();
    LoadAssetClips();
    sounding_.reserve(64);  // grows past this only once, to the most sounds heard at one time
}

void AudioService::LoadAssetClips() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(engine_.config().assetsRoot) / "audio";
    std::error_code ec;
    // With the error code, a missing folder gives false instead of an exception, and the game
    // keeps just the built-ins.
    if (!fs::is_directory(dir, ec)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".wav") files.push_back(entry.path());
    std::sort(files.begin(), files.end());  // a stable order for the log
    for (const fs::path& f : files) {
        // A file rejected with AudioDataError is logged and skipped, and the loop goes on; other
        // exceptions would leave the constructor.
        try {
            library_.AddWavFile(f.stem().string(), f.string());
        } catch (const AudioDataError& e) {
            engine_.log().Error(e.what());
        }
    }
}

void AudioService::AfterLateUpdate(double /*scaledDt*/) {
    // Real time: the pause menu's music and clicks must go on at time scale 0.
    const float dt = static_cast<float>(engine_.time().unscaledDeltaTime);

    // Chosen afresh each frame, so a pointer to a component that has since gone or been disabled
    // is not kept.
    heard_ = nullptr;
    if (const TypeInfo* kind = KindInfo<AudioListenerComponent>::info)
        engine_.objects().ForEachComponent(*kind, [&](Component* c) {
            if (!heard_ && c->enabled()) heard_ = static_cast<const AudioListenerComponent*>(c);
        });
    ears_.SetEnabled(heard_ != nullptr);
    if (heard_) {
        const Transform& t = heard_->transform();
        const Vec3 p = t.position();
        // A velocity needs two positions and some time between them; otherwise the ears count as
        // still. Moving from x = 2 to x = 3 in 0.02 s gives 50 units per second.
        ears_.SetVelocity(hasEarPosition_ && dt > 0 ? (p - lastEarPosition_) / dt : Vec3{});
        ears_.SetPose(p, t.rotation());
        lastEarPosition_ = p;
        hasEarPosition_ = true;
    } else {
        // Forgetting the position keeps a listener that returns elsewhere from getting a huge
        // velocity out of the gap.
        hasEarPosition_ = false;
    }

    const float music = GroupGain(true);
    const float effects = GroupGain(false);
    // The flag forces the walk on the first frame, when the stored gains have not been handed out
    // yet.
    if (!gainsGiven_ || music != musicGain_ || effects != effectsGain_) {
        musicGain_ = music;
        effectsGain_ = effects;
        gainsGiven_ = true;
        if (const TypeInfo* kind = KindInfo<AudioSource>::info)
            engine_.objects().ForEachComponent(*kind, [&](Component* c) {
                auto* s = static_cast<AudioSource*>(c);
                s->ApplyGroupGain(s->isMusic ? music : effects);
            });
    }
    // A source whose last sound ends leaves the list during its Tick: the
    // last one moves into its slot and is visited next.
    for (size_t i = 0; i < sounding_.size();) {
        AudioSource* s = sounding_[i];
        // Written even when no volume changed, so switching isMusic on a sounding source takes
        // effect; Tick passes the value on through Ready.
        s->groupGain = s->isMusic ? music : effects;
        if (s->isActiveAndEnabled()) s->Tick(dt);
        // With three sources sounding, if the one in slot 0 ends, the one from slot 2 lands in
        // slot 0 and is visited with i still 0. The size test guards the case where the last slot
        // itself went away.
        if (i < sounding_.size() && sounding_[i] == s) ++i;
    }
    device_.Update();
}

float AudioService::GroupGain(bool music) const {
    const UserSettings& user = engine_.settings();
    const float master = suspended_ ? 0.0f : user.masterVolume;
    return master * (music ? user.musicVolume : user.effectsVolume);
}

void AudioService::JoinSounding(AudioSource& source) {
    source.soundingSlot_ = static_cast<int32_t>(sounding_.size());
    sounding_.push_back(&source);
}

// Constant-time removal that does not keep the order. The source must be on the list: a slot of -1
// would index far out of range.
void AudioService::LeaveSounding(AudioSource& source) {
    const auto slot = static_cast<size_t>(source.soundingSlot_);
    AudioSource* last = sounding_.back();
    sounding_[slot] = last;
    last->soundingSlot_ = static_cast<int32_t>(slot);
    sounding_.pop_back();
    // Must come last: when the source is itself the last entry, the lines above have just written
    // its old slot back.
    source.soundingSlot_ = -1;
}

Json AudioService::DescribeSource(const AudioSource& source) {
    Json out = Json::object();
    // The type's field table drives this, so a field added to Describe shows up without a change
    // here.
    for (const FieldInfo& f : source.type().fields) out[f.name] = f.save(&source);
    out["playing"] = source.IsPlaying();
    out["paused"] = source.isPaused();
    out["enabled"] = source.enabled();
    out["time"] = source.time();
    return out;
}

void RegisterAudioKinds() {
    RegisterKind<AudioSource>("AudioSource");
    RegisterKind<AudioListenerComponent>("AudioListener");
    RegisterKind<WeatherSound>("WeatherSound");
}

AudioService& InstallAudioService(Engine& engine, bool openDevice) {
    RegisterAudioKinds();
    AudioDeviceOptions options = openDevice ? AudioDeviceOptions{} : AudioDeviceOptions::Silent();
    AudioService& service = engine.AddService(std::make_unique<AudioService>(engine, options));
    engine.AddConsoleCommand("audio", [&engine](const std::vector<std::string>& words, std::string_view, Json& out) {
        if (words.empty()) {
            out["error"] = "usage: audio OBJECT";
            return false;
        }
        GameObject* obj = engine.objects().FindByPath(words[0]);
        if (!obj) {
            out["error"] = "no object '" + words[0] + "'";
            return false;
        }
        // An object without audio sources is no error: the array stays empty and the command
        // succeeds.
        Json sources = Json::array();
        for (const auto& c : obj->components())
            if (const auto* s = dynamic_cast<const AudioSource*>(c.get()))
                sources.push_back(AudioService::DescribeSource(*s));
        out["sources"] = std::move(sources);
        return true;
    });
    return service;
}

}  // namespace eng
