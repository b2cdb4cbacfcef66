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
    Add("engine", MakeEngineLoop());
    Add("thunder", MakeThunder());
    Add("rain", MakeRainLoop());
    Add("surf", MakeSurfLoop());
    Add("desert_wind", MakeDesertWindLoop());
    Add("jungle", MakeJungleLoop());
    Add("beep", MakeTone(880.0f, 0.12f, 0.4f));
    // The player's guns, each with its own report; cases, the knife, the heart.
    Add("shot_pistol", MakeWeaponShot(0.45f, 0.008f, 110.0f, 0.1f, 2200.0f, 51));
    Add("shot_rifle", MakeWeaponShot(0.6f, 0.006f, 80.0f, 0.16f, 2600.0f, 52));
    Add("shot_shotgun", MakeWeaponShot(0.8f, 0.015f, 55.0f, 0.25f, 900.0f, 53));
    Add("shot_sniper", MakeWeaponShot(1.1f, 0.005f, 60.0f, 0.35f, 1800.0f, 54));
    Add("shot_minigun", MakeWeaponShot(0.25f, 0.005f, 95.0f, 0.06f, 2400.0f, 55));
    Add("shot_magnum", MakeWeaponShot(0.7f, 0.01f, 70.0f, 0.2f, 1500.0f, 56));
    Add("shell", MakeShellDrop());
    Add("knife_swish", MakeSwish());
    Add("heartbeat", MakeHeartbeat());
    // NPC footsteps and voice lines.
    Add("leafstep1", MakeLeafStep(0.22f, 21));
    Add("leafstep2", MakeLeafStep(0.2f, 22));
    Add("leafstep3", MakeLeafStep(0.24f, 23));
    Add("npc_follow1", MakeVoiceLine(0.9f, 118.0f, 3, 0.15f, 101));
    Add("npc_follow2", MakeVoiceLine(1.1f, 112.0f, 4, 0.1f, 102));
    Add("npc_stay1", MakeVoiceLine(0.7f, 115.0f, 2, -0.15f, 103));
    Add("npc_stay2", MakeVoiceLine(0.9f, 110.0f, 3, -0.1f, 104));
    Add("npc_joke1", MakeVoiceLine(2.6f, 125.0f, 9, 0.2f, 105));
    Add("npc_joke2", MakeVoiceLine(2.2f, 120.0f, 8, -0.1f, 106));
    Add("npc_taunt1", MakeVoiceLine(0.8f, 100.0f, 3, -0.2f, 107));
    Add("npc_taunt2", MakeVoiceLine(1.0f, 96.0f, 4, 0.25f, 108));
    Add("npc_taunt3", MakeVoiceLine(0.6f, 104.0f, 2, -0.25f, 109));
    Add("npc_alert1", MakeVoiceLine(0.5f, 130.0f, 2, 0.3f, 110));
    Add("npc_alert2", MakeVoiceLine(0.6f, 126.0f, 2, 0.25f, 111));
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
