// The "ClipAnimation" component: the legacy clip player on a scene object —
// named clips played directly or cross-faded, no state machine. Clips are
// listed in scene data; the AnimationService advances every enabled one by the
// scaled frame time after Update.
//
// Play and CrossFade of a clip that is already playing continue it, so game
// code may repeat them every frame (see ClipPlayer). Unknown clip names change
// nothing and are logged once per component and name.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/anim/clip_player.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

template <>
struct eng::EnumNames<eng::ClipWrap> {
    static constexpr std::pair<const char*, eng::ClipWrap> items[] = {
        {"Once", eng::ClipWrap::Once}, {"Loop", eng::ClipWrap::Loop}, {"ClampForever", eng::ClipWrap::ClampForever}};
};

namespace eng {

// One clip as scene data writes it: {"name": "walk", "length": 1.2, "wrap": "Loop", "layer": 0}.
struct ClipAnimationClip {
    std::string name;
    float length = 1;  // seconds, > 0
    ClipWrap wrap = ClipWrap::Once;
    int layer = 0;  // >= 0; Play and CrossFade act within one layer
    static void Describe(RecordBuilder<ClipAnimationClip>& r) {
        r.field("name", &ClipAnimationClip::name);
        r.field("length", &ClipAnimationClip::length);
        r.field("wrap", &ClipAnimationClip::wrap);
        r.field("layer", &ClipAnimationClip::layer);
    }
};

// The clip list checks its entries as it loads: names present and unique,
// lengths positive, layers not negative.
template <>
struct Codec<std::vector<ClipAnimationClip>> {
    static constexpr const char* kType = "clipList";
    static Json Save(const std::vector<ClipAnimationClip>& v);
    static bool Load(const Json& j, std::vector<ClipAnimationClip>& out, CodecContext& ctx, std::string& err);
};

class ClipAnimation : public Component {
public:
    std::vector<ClipAnimationClip> clips;
    std::string defaultClip;  // empty: the first clip
    bool playAutomatically = true;

    static void Describe(TypeBuilder<ClipAnimation>& t);
    void Awake() override;
    void OnEnable() override;

    // Adds a clip after the component exists (components built in code).
    bool AddClip(const ClipAnimationClip& clip);

    bool Play();  // the default clip
    bool PlayClip(const std::string& name);
    bool CrossFade(const std::string& name, float fadeSeconds);
    bool IsPlaying(const std::string& name) const;
    bool IsPlayingAny() const { return player_.IsPlaying(); }
    void Stop();

    // Names of the clips playing now, in list order.
    std::vector<std::string> playingClips() const;
    // The renderer samples this.
    const ClipPlayer& player() const { return player_; }

    // Called by the AnimationService once per frame with scaled seconds.
    void Advance(float dt) { player_.Update(dt); }

private:
    bool OpIsPlaying(const std::string& name) { return IsPlaying(name); }  // op takes non-const members
    void WarnOnce(std::string_view clip) const;

    ClipPlayer player_;
    mutable std::vector<std::string> warned_;
};

}  // namespace eng
