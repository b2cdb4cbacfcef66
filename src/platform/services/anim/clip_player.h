// ClipPlayer: the legacy clip player — named clips on layers, played directly
// or cross-faded, with no state machine. One per animated object. The
// renderer samples Clips() (time and weight of each playing clip); the console
// lists them. Relies on eng_core only.
//
// Rules the game depends on:
// - Play/CrossFade of a clip that is already playing continues it from its
//   current time; callers repeat these requests every frame.
// - Both act on the clip's layer only: the other clips of that layer stop
//   (Play) or fade out and then stop (CrossFade).
// - A fade moves weights at 1 / fadeSeconds per second, so repeating the same
//   CrossFade every frame does not slow or restart it.
// - Wrap Once stops the clip at its end (and rewinds it); Loop repeats;
//   ClampForever holds the last frame and keeps reporting it as playing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class ClipWrap : uint8_t { Once, Loop, ClampForever };

struct ClipDef {
    std::string name;
    float lengthSeconds = 1;  // > 0
    ClipWrap wrap = ClipWrap::Once;
    int layer = 0;
};

struct ClipState {
    ClipDef def;
    bool playing = false;
    float timeSeconds = 0;  // within [0, length]; loops wrap back to 0
    float weight = 0;       // 0..1, blend weight within the layer
    float targetWeight = 0;
    float fadeRate = 0;  // weight per second; 0: no fade running
    float NormalizedTime() const { return timeSeconds / def.lengthSeconds; }
};

class ClipPlayer {
public:
    // False (and nothing added) for an empty or duplicate name or a length
    // that is not positive. The first clip added becomes the default clip.
    bool AddClip(ClipDef def);
    bool SetDefaultClip(std::string_view name);
    const ClipState* DefaultClip() const;

    // Each returns false when there is no such clip (or no default clip).
    bool Play();
    bool Play(std::string_view name);
    bool CrossFade(std::string_view name, float fadeSeconds);

    bool IsPlaying(std::string_view name) const;
    bool IsPlaying() const;  // any clip

    void Stop();  // all clips, rewound
    void Stop(std::string_view name);

    // Advances times and fades by `dtSeconds` of scaled game time.
    void Update(float dtSeconds);

    std::span<const ClipState> Clips() const { return clips_; }
    const ClipState* Find(std::string_view name) const;
    // The clip being faded in on the base layer (the highest target weight,
    // then weight), the one whose pose a model shows; -1 when none plays.
    int LeadIndex() const;

private:
    ClipState* FindMutable(std::string_view name);
    static void Halt(ClipState& c);

    std::vector<ClipState> clips_;
    int default_ = -1;
};

}  // namespace eng
