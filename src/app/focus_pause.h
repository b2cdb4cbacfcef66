// FocusPause: what the game does when its window loses focus or is
// minimised (the windowed runner calls it; tests call it directly). A level in play pauses through the level state
// (GameMaster's FocusLost: the pause panel shows, and the player resumes from it); a level already paused, lost or
// finished is left alone. Without a level (the splash, the menu) only the sound stops: every playing source is paused
// and the same ones go on when the window has focus again; the audio service is held silent meanwhile, so the menu's
// music switch cannot start it again.
#pragma once

#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/audio/audio_source_component.h"

namespace app {

class FocusPause {
public:
    explicit FocusPause(eng::Engine& engine) : engine_(engine) {}
    void Lost();
    void Gained();
    // A game controller pulled out: a level in play pauses the same way;
    // the menu and splash go on (their sound is not the controller's).
    void PadRemoved();
    bool away() const { return away_; }

private:
    eng::Engine& engine_;
    bool away_ = false;
    std::vector<eng::Ref<eng::AudioSource>> paused_;
};

}  // namespace app
