/*
 * Plays named clips on a scene object by passing requests to player_, and saves and loads the clip
 * list as JSON. The codec checks a whole list before handing it over. Awake copies the loaded
 * clips into player_, which does the playing from then on, so it has to run before OnEnable can
 * start the default clip. A play request that player_ refuses returns false and is logged once per
 * clip name.
 */
#include "platform/services/anim/clip_animation.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace eng {

Json Codec<std::vector<ClipAnimationClip>>::Save(const std::vector<ClipAnimationClip>& v) {
    // Starts as an array so that an empty list is saved as [], which Load accepts; it refuses
    // anything but an array.
    Json a = Json::array();
    for (const ClipAnimationClip& c : v) a.push_back(Codec<ClipAnimationClip>::Save(c));
    return a;
}

bool Codec<std::vector<ClipAnimationClip>>::Load(const Json& j, std::vector<ClipAnimationClip>& out, CodecContext& ctx,
                                                 std::string& err) {
    if (!j.is_array()) {
        err = "expected a list of clips, got " + j.dump();
        return false;
    }
    // Filled aside and moved to `out` only after every clip has passed, so a failed load leaves
    // `out` as it was.
    std::vector<ClipAnimationClip> v(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        // Puts the zero-based index before the reason, as in "[1]: clip 'walk' is listed twice".
        const std::string where = "[" + std::to_string(i) + "]: ";
        if (!Codec<ClipAnimationClip>::Load(j[i], v[i], ctx, err)) {
            err = where + err;
            return false;
        }
        const ClipAnimationClip& c = v[i];
        if (c.name.empty()) {
            err = where + "a clip needs a name";
            return false;
        }
        // Compares with earlier clips only, so the error points at the second of two equal names.
        for (size_t k = 0; k < i; ++k)
            if (v[k].name == c.name) {
                err = where + "clip '" + c.name + "' is listed twice";
                return false;
            }
        // Written as a negation so that NaN, for which every comparison is false, is refused too.
        if (!(c.length > 0)) {
            err = where + "clip '" + c.name + "': length must be above 0 seconds";
            return false;
        }
        if (c.layer < 0) {
            err = where + "clip '" + c.name + "': layer must not be negative";
            return false;
        }
    }
    out = std::move(v);
    return true;
}

void ClipAnimation::Describe(TypeBuilder<ClipAnimation>& t) {
    t.field("clips", &ClipAnimation::clips);
    t.field("defaultClip", &ClipAnimation::defaultClip);
    t.field("playAutomatically", &ClipAnimation::playAutomatically);
    // The cast selects the overload without arguments, which plays the default clip.
    t.op("Play", static_cast<bool (ClipAnimation::*)()>(&ClipAnimation::Play));
    t.op("PlayClip", &ClipAnimation::PlayClip);
    t.op("CrossFade", &ClipAnimation::CrossFade);
    // IsPlaying is const and op takes non-const members only, so a separate member is bound under
    // its name.
    t.op("IsPlaying", &ClipAnimation::OpIsPlaying);
    t.op("Stop", &ClipAnimation::Stop);
    t.property("IsPlayingAny", &ClipAnimation::IsPlayingAny);
    t.property("playingClips", &ClipAnimation::playingClips);
}

// Clips go in before the default is chosen, because SetDefaultClip can only accept a clip the
// player has. A wrong defaultClip is logged and does not stop the component.
void ClipAnimation::Awake() {
    for (const ClipAnimationClip& c : clips) player_.AddClip({c.name, c.length, c.wrap, c.layer});
    if (!defaultClip.empty() && !player_.SetDefaultClip(defaultClip))
        engine().log().Error("ClipAnimation on '" + gameObject().name() + "': defaultClip '" + defaultClip +
                             "' is not one of its clips; the first clip is the default");
}

void ClipAnimation::OnEnable() {
    // Calls the player directly and checks for a default first, so a component without clips logs
    // no warning. This runs on each enable, not just the first.
    if (playAutomatically && player_.DefaultClip()) player_.Play();
}

// The player decides first; a clip it refuses is not added to `clips` either, which keeps the two
// lists in step.
bool ClipAnimation::AddClip(const ClipAnimationClip& c) {
    if (!player_.AddClip({c.name, c.length, c.wrap, c.layer})) return false;
    clips.push_back(c);
    return true;
}

bool ClipAnimation::Play() {
    if (player_.Play()) return true;
    // The default clip has no name at hand here, so a fixed text serves as the key, and repeated
    // failures log once.
    WarnOnce("(default clip)");
    return false;
}

bool ClipAnimation::PlayClip(const std::string& name) {
    if (player_.Play(name)) return true;
    WarnOnce(name);
    return false;
}

bool ClipAnimation::CrossFade(const std::string& name, float fadeSeconds) {
    if (player_.CrossFade(name, fadeSeconds)) return true;
    WarnOnce(name);
    return false;
}

bool ClipAnimation::IsPlaying(const std::string& name) const { return player_.IsPlaying(name); }

void ClipAnimation::Stop() { player_.Stop(); }

// Returns copies of the names, in the order the player holds its clips; empty when nothing plays.
std::vector<std::string> ClipAnimation::playingClips() const {
    std::vector<std::string> out;
    for (const ClipState& c : player_.Clips())
        if (c.playing) out.push_back(c.def.name);
    return out;
}

// The name is the whole key: a missing clip asked for through PlayClip and then CrossFade is
// logged once. warned_ stores its own copy, as the view may not outlive the call.
void ClipAnimation::WarnOnce(std::string_view clip) const {
    if (std::find(warned_.begin(), warned_.end(), clip) != warned_.end()) return;
    warned_.emplace_back(clip);
    engine().log().Warning("ClipAnimation on '" + gameObject().name() + "': no clip '" + std::string(clip) + "'");
}

}  // namespace eng
