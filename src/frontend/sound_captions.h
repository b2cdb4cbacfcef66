// SoundCaptions: with the player's captions setting on, a line of text for
// each sound cue that starts out of sight (a roar behind the player, an NPC's
// gunfire to the left), shown at the bottom of the screen and fading out.
//
// A cue is a positional AudioSource (spatial blend of at least one half)
// starting a clip named in `cues`, further than `minDistance` from the main
// camera and outside its view (more than `offScreenAngle` degrees off its
// forward direction). The caption says where it came from ("behind",
// "left", "right"). At most `maxLines` captions show; a newer one pushes out
// the oldest, and the same cue from the same side refreshes its line.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/audio/audio_source_component.h"

namespace frontend {

struct SoundCue {
    std::string clip;     // the clip name that makes this caption
    std::string caption;  // what it says ("Roar")
    static void Describe(eng::RecordBuilder<SoundCue>& r);
};

class SoundCaptions : public eng::Component {
public:
    std::vector<SoundCue> cues = {{"roar", "Roar"}, {"growl", "Growl"}, {"gunshot", "Gunfire"}, {"dino_bite", "Bite"}};
    float offScreenAngle = 45;  // degrees off the camera's forward direction
    float minDistance = 2;      // nearer is the player's own sound
    float showSeconds = 3;      // real seconds a caption stays, the last one fading
    static constexpr int maxLines = 3;

    static void Describe(eng::TypeBuilder<SoundCaptions>& t);
    void LateUpdate() override;
    void OnGUI() override;

    struct Line {
        const SoundCue* cue = nullptr;
        const char* side = "";
        double shownAt = -1;  // unscaled time; -1: empty
    };
    const std::array<Line, maxLines>& lines() const { return lines_; }
    // The text of a line ("Roar (behind)"), empty when the line is empty.
    std::string LineText(int index) const;

private:
    void Show(const SoundCue& cue, const char* side);
    std::array<Line, maxLines> lines_{};
    std::vector<eng::AudioSource*> sources_;  // reused every frame
    uint64_t seenStarts_ = eng::AudioSource::StartCount();
};

}  // namespace frontend
