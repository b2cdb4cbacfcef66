/*
 * Keeps immutable audio clips in a map keyed by name and hands them out as shared pointers. Clips
 * come from a caller's own samples, from a WAV file, or from a built-in set that is synthesised at
 * first use and then shared by the libraries of the process. Adding your own clip and adding the
 * built-ins both assign into the same map, so whichever runs last for a name wins.
 */
#include "platform/services/audio/clip_library.h"

#include "platform/services/audio/clip_synth.h"

namespace eng {

std::shared_ptr<const AudioClip> ClipLibrary::Add(std::string name, AudioClip clip) {
    // Copies the name into the clip before the map line moves it away; swapping the two would
    // leave the clip nameless.
    clip.name = name;
    auto shared = std::make_shared<const AudioClip>(std::move(clip));
    clips_[std::move(name)] = shared;
    return shared;
}

std::shared_ptr<const AudioClip> ClipLibrary::AddWavFile(std::string name, const std::string& path) {
    // LoadWav runs before Add is entered, so a throw leaves the map as it was.
    return Add(std::move(name), LoadWav(path));
}

namespace {

// Synthesised once per process: every game (and every test making one) shares
// the same immutable clips instead of spending a tenth of a second making them.
const std::vector<std::shared_ptr<const AudioClip>>& BuiltinClips() {
    // A function-local static is initialised once even if threads race to the first call, which
    // bears the whole synthesis cost.
    static const std::vector<std::shared_ptr<const AudioClip>> clips = [] {
        std::vector<std::shared_ptr<const AudioClip>> all;
        auto add = [&all](const char* name, AudioClip clip) {
            // Replaces the generator's generic name: the six guns all come back as "shot".
            // AddBuiltins uses this field as its key, so it must be unique in the list.
            clip.name = name;
            all.push_back(std::make_shared<const AudioClip>(std::move(clip)));
        };
        add("roar", MakeRoar());
        add("growl", MakeGrowl());
        add("gunshot", MakeGunshot());
        add("footstep", MakeFootstep());
        add("reward", MakeRewardChime());
        add("music", MakeMusicLoop());
        add("engine", MakeEngineLoop());
        add("thunder", MakeThunder());
        add("rain", MakeRainLoop());
        add("surf", MakeSurfLoop());
        add("desert_wind", MakeDesertWindLoop());
        add("jungle", MakeJungleLoop());
        add("beep", MakeTone(880.0f, 0.12f, 0.4f));
        // The player's guns, each with its own report; cases, the knife, the heart.
        add("shot_pistol", MakeWeaponShot(0.45f, 0.008f, 110.0f, 0.1f, 2200.0f, 51));
        // Differing seeds give the guns different noise even where their other settings are close.
        add("shot_rifle", MakeWeaponShot(0.6f, 0.006f, 80.0f, 0.16f, 2600.0f, 52));
        add("shot_shotgun", MakeWeaponShot(0.8f, 0.015f, 55.0f, 0.25f, 900.0f, 53));
        add("shot_sniper", MakeWeaponShot(1.1f, 0.005f, 60.0f, 0.35f, 1800.0f, 54));
        add("shot_minigun", MakeWeaponShot(0.25f, 0.005f, 95.0f, 0.06f, 2400.0f, 55));
        add("shot_magnum", MakeWeaponShot(0.7f, 0.01f, 70.0f, 0.2f, 1500.0f, 56));
        add("shell", MakeShellDrop());
        add("knife_swish", MakeSwish());
        add("heartbeat", MakeHeartbeat());
        // NPC footsteps and voice lines.
        add("leafstep1", MakeLeafStep(0.22f, 21));
        add("leafstep2", MakeLeafStep(0.2f, 22));
        add("leafstep3", MakeLeafStep(0.24f, 23));
        add("npc_follow1", MakeVoiceLine(0.9f, 118.0f, 3, 0.15f, 101));
        add("npc_follow2", MakeVoiceLine(1.1f, 112.0f, 4, 0.1f, 102));
        add("npc_stay1", MakeVoiceLine(0.7f, 115.0f, 2, -0.15f, 103));
        add("npc_stay2", MakeVoiceLine(0.9f, 110.0f, 3, -0.1f, 104));
        add("npc_joke1", MakeVoiceLine(2.6f, 125.0f, 9, 0.2f, 105));
        add("npc_joke2", MakeVoiceLine(2.2f, 120.0f, 8, -0.1f, 106));
        add("npc_taunt1", MakeVoiceLine(0.8f, 100.0f, 3, -0.2f, 107));
        add("npc_taunt2", MakeVoiceLine(1.0f, 96.0f, 4, 0.25f, 108));
        add("npc_taunt3", MakeVoiceLine(0.6f, 104.0f, 2, -0.25f, 109));
        add("npc_alert1", MakeVoiceLine(0.5f, 130.0f, 2, 0.3f, 110));
        add("npc_alert2", MakeVoiceLine(0.6f, 126.0f, 2, 0.25f, 111));
        return all;
    }();
    return clips;
}

}  // namespace

void ClipLibrary::AddBuiltins() {
    // Copies pointers, not samples. A game's clip under a built-in name is replaced, so add
    // overrides after this call.
    for (const std::shared_ptr<const AudioClip>& clip : BuiltinClips()) clips_[clip->name] = clip;
}

std::shared_ptr<const AudioClip> ClipLibrary::Find(std::string_view name) const {
    // The map's std::less<> lets a string_view be looked up without building a std::string.
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> ClipLibrary::Names() const {
    std::vector<std::string> names;
    names.reserve(clips_.size());
    // Map order is what makes the result sorted.
    for (const auto& [name, clip] : clips_) names.push_back(name);
    return names;
}

}  // namespace eng
