#include "platform/services/audio/clip_library.h"

#include "platform/services/audio/clip_synth.h"

namespace eng {

std::shared_ptr<const AudioClip> ClipLibrary::Add(std::string name, AudioClip clip) {
    clip.name = name;
    auto shared = std::make_shared<const AudioClip>(std::move(clip));
    clips_[std::move(name)] = shared;
    return shared;
}

std::shared_ptr<const AudioClip> ClipLibrary::AddWavFile(std::string name, const std::string& path) {
    return Add(std::move(name), LoadWav(path));
}

void ClipLibrary::AddBuiltins() {
    Add("roar", MakeRoar());
    Add("growl", MakeGrowl());
    Add("gunshot", MakeGunshot());
    Add("footstep", MakeFootstep());
    Add("reward", MakeRewardChime());
    Add("music", MakeMusicLoop());
    Add("beep", MakeTone(880.0f, 0.12f, 0.4f));
}

std::shared_ptr<const AudioClip> ClipLibrary::Find(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> ClipLibrary::Names() const {
    std::vector<std::string> names;
    names.reserve(clips_.size());
    for (const auto& [name, clip] : clips_) names.push_back(name);
    return names;
}

}  // namespace eng
