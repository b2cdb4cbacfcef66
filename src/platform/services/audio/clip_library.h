// ClipLibrary: audio clips by name, so scene and template data can say
// "roar" or "gunshot" instead of holding sample data. One per game, owned by
// whoever owns the audio service. Clips are immutable once added and shared
// with the sources that play them.
//
// Built-in names (AddBuiltins; keep in sync with the scene data that uses
// them): "roar", "growl", "gunshot", "footstep", "reward", "music", "engine", "beep",
// the guns' "shot_pistol", "shot_rifle", "shot_shotgun", "shot_sniper",
// "shot_minigun", "shot_magnum", with "shell", "knife_swish", "heartbeat",
// and for NPCs "leafstep1".."leafstep3", "npc_follow1"/"2", "npc_stay1"/"2",
// "npc_joke1"/"2", "npc_taunt1".."npc_taunt3", "npc_alert1"/"2".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/audio/audio_clip.h"

namespace eng {

class ClipLibrary {
public:
    // Stores `clip` under `name` (the clip takes that name); a clip already
    // under that name is replaced for later lookups, while sources playing the
    // old one keep it alive until they let go.
    std::shared_ptr<const AudioClip> Add(std::string name, AudioClip clip);
    // Loads a WAV file and adds it; throws AudioDataError and adds nothing on bad data.
    std::shared_ptr<const AudioClip> AddWavFile(std::string name, const std::string& path);
    void AddBuiltins();

    std::shared_ptr<const AudioClip> Find(std::string_view name) const;  // nullptr when absent
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    std::vector<std::string> Names() const;  // sorted

private:
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
};

}  // namespace eng
