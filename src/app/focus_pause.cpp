#include "app/focus_pause.h"

#include "level/game_master.h"
#include "platform/services/audio/audio_service.h"

namespace app {

void FocusPause::Lost() {
    // Minimising also takes the focus: the second notice changes nothing.
    if (away_) return;
    away_ = true;
    if (level::GameMaster* state = engine_.objects().FindFirst<level::GameMaster>()) {
        state->FocusLost();
        return;
    }
    if (auto* audio = engine_.service<eng::AudioService>()) audio->SetSuspended(true);
    std::vector<eng::AudioSource*> sources;
    engine_.objects().FindAll(sources);
    paused_.clear();
    for (eng::AudioSource* s : sources)
        if (s->IsPlaying()) {
            s->Pause();
            paused_.emplace_back(s);
        }
}

void FocusPause::PadRemoved() {
    if (level::GameMaster* state = engine_.objects().FindFirst<level::GameMaster>()) state->FocusLost();
}

void FocusPause::Gained() {
    if (!away_) return;
    away_ = false;
    // A level stays paused until the player resumes it; the menu's sound goes on.
    if (auto* audio = engine_.service<eng::AudioService>()) audio->SetSuspended(false);
    for (const eng::Ref<eng::AudioSource>& ref : paused_)
        if (eng::AudioSource* s = ref.get(); s && s->isPaused()) s->UnPause();
    paused_.clear();
}

}  // namespace app
