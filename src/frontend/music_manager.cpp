/*
 * Makes the scene follow two stored switches. Start brings both preferences to one of two accepted
 * strings, and Update reads them every frame and applies them to the listeners, the music player
 * and the icons. The button operations only flip a preference and its icons, leaving the audio
 * itself to the next Update. A change written to the preferences by other code therefore takes
 * effect the same way.
 */
#include "frontend/music_manager.h"

#include <string>

#include "level/pref_keys.h"
#include "platform/engine/engine.h"

namespace frontend {

namespace prefkeys = level::prefkeys;

void MusicManager::Describe(eng::TypeBuilder<MusicManager>& t) {
    t.field("SoundOn", &MusicManager::SoundOn);
    t.field("SoundOff", &MusicManager::SoundOff);
    t.field("MusicOn", &MusicManager::MusicOn);
    t.field("MusicOff", &MusicManager::MusicOff);
    t.op("SoundOnOff", &MusicManager::SoundOnOff);
    t.op("MusicOnOff", &MusicManager::MusicOnOff);
}

void MusicManager::SetActive(const eng::ObjectRef& obj, bool active) {
    if (eng::GameObject* o = obj.get()) o->SetActive(active);
}

void MusicManager::Start() {
    if (eng::AudioSource* music = MusicPlayer()) {
        // The settings' music volume applies to this player; the switch below still silences it.
        music->isMusic = true;
        // Played whatever the switch says; if MusicOn is "False", Update pauses it.
        music->Play();
    }
    eng::Preferences& prefs = engine().prefs();
    // Exact, case-sensitive: only "False" stays off; "false", "" and the rest become "True".
    for (const char* key : {prefkeys::kMusicOn, prefkeys::kSoundOn}) {
        // After this loop both keys hold a value that Update and the button operations accept;
        // they ignore any other text.
        prefs.SetString(key, prefs.GetString(key) == kSwitchOff ? kSwitchOff : kSwitchOn);
        prefs.Flush();
    }
}

void MusicManager::Update() {
    eng::Preferences& prefs = engine().prefs();
    // "True" and "False" fit the short-string buffer: reading them allocates nothing.
    const std::string sound = prefs.GetString(prefkeys::kSoundOn);
    // With any other text the listeners and icons stay as they are, rather than being treated as
    // off.
    if (sound == kSwitchOn || sound == kSwitchOff) {
        const bool on = sound == kSwitchOn;
        SetActive(SoundOn, on);
        SetActive(SoundOff, !on);
        // Queried again every frame, so listeners that appear later are covered too. SetEnabled is
        // called only on those whose state differs from the switch.
        engine().objects().FindAll(listeners_);
        for (eng::AudioListenerComponent* l : listeners_)
            if (l->enabled() != on) l->SetEnabled(on);
    }
    const std::string music = prefs.GetString(prefkeys::kMusicOn);
    if (music == kSwitchOn || music == kSwitchOff) {
        const bool on = music == kSwitchOn;
        SetActive(MusicOn, on);
        SetActive(MusicOff, !on);
        if (eng::AudioSource* player = MusicPlayer()) {
            // The IsPlaying tests keep Play and Pause from being called every frame. They also
            // mean that music which has stopped for another reason is started again while the
            // switch is on.
            if (on && !player->IsPlaying()) player->Play();
            if (!on && player->IsPlaying()) player->Pause();
        }
    }
}

// Flips from the stored value, not from the icons. Any text other than the two switch values
// returns early, with nothing changed or flushed.
void MusicManager::SoundOnOff() {
    eng::Preferences& prefs = engine().prefs();
    const std::string sound = prefs.GetString(prefkeys::kSoundOn);
    if (sound == kSwitchOn) {
        SetActive(SoundOn, false);
        SetActive(SoundOff, true);
        prefs.SetString(prefkeys::kSoundOn, kSwitchOff);
    } else if (sound == kSwitchOff) {
        SetActive(SoundOn, true);
        SetActive(SoundOff, false);
        prefs.SetString(prefkeys::kSoundOn, kSwitchOn);
    } else {
        return;
    }
    prefs.Flush();
}

// Works like SoundOnOff on the other key; the player is paused or resumed by Update once it reads
// the new value.
void MusicManager::MusicOnOff() {
    eng::Preferences& prefs = engine().prefs();
    const std::string music = prefs.GetString(prefkeys::kMusicOn);
    if (music == kSwitchOn) {
        SetActive(MusicOn, false);
        SetActive(MusicOff, true);
        prefs.SetString(prefkeys::kMusicOn, kSwitchOff);
    } else if (music == kSwitchOff) {
        SetActive(MusicOn, true);
        SetActive(MusicOff, false);
        prefs.SetString(prefkeys::kMusicOn, kSwitchOn);
    } else {
        return;
    }
    prefs.Flush();
}

}  // namespace frontend
