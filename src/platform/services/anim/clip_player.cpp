/*
 * Keeps a time and a blend weight for each named clip and moves both forward once per Update. Play
 * and CrossFade only set state: which clips run, their target weights and the fade rate. Update
 * then does the fading, wrapping and stopping. Lookups are linear scans returning pointers into
 * the clip vector, so a later AddClip can leave such a pointer dangling.
 */
#include "platform/services/anim/clip_player.h"

#include <cmath>

#include "platform/core/math.h"

namespace eng {

bool ClipPlayer::AddClip(ClipDef def) {
    // Written as a negated comparison so that a NaN length is refused along with zero and
    // negatives; Update and NormalizedTime divide by the length.
    if (def.name.empty() || !(def.lengthSeconds > 0) || Find(def.name)) return false;
    clips_.push_back(ClipState{std::move(def)});
    if (default_ < 0) default_ = static_cast<int>(clips_.size()) - 1;
    return true;
}

bool ClipPlayer::SetDefaultClip(std::string_view name) {
    const ClipState* c = Find(name);
    if (!c) return false;
    default_ = static_cast<int>(c - clips_.data());
    return true;
}

const ClipState* ClipPlayer::DefaultClip() const {
    return default_ >= 0 ? &clips_[static_cast<size_t>(default_)] : nullptr;
}

const ClipState* ClipPlayer::Find(std::string_view name) const {
    for (const ClipState& c : clips_)
        if (c.def.name == name) return &c;
    return nullptr;
}

ClipState* ClipPlayer::FindMutable(std::string_view name) { return const_cast<ClipState*>(Find(name)); }

void ClipPlayer::Halt(ClipState& c) {
    c.playing = false;
    c.timeSeconds = 0;
    // Clearing the fade rate too means a later Play or CrossFade starts without leftovers of an
    // old fade.
    c.weight = c.targetWeight = c.fadeRate = 0;
}

bool ClipPlayer::Play() {
    const ClipState* d = DefaultClip();
    return d && Play(d->def.name);
}

bool ClipPlayer::Play(std::string_view name) {
    ClipState* target = FindMutable(name);
    if (!target) return false;
    for (ClipState& c : clips_)
        if (&c != target && c.def.layer == target->def.layer) Halt(c);
    if (!target->playing) target->timeSeconds = 0;
    target->playing = true;
    // Full weight at once, which also ends a fade in progress: a clip at weight 0.3 jumps to 1.
    target->weight = target->targetWeight = 1;
    target->fadeRate = 0;
    return true;
}

bool ClipPlayer::CrossFade(std::string_view name, float fadeSeconds) {
    // Zero, negative and NaN durations become a hard switch, which also keeps the division below
    // finite.
    if (!(fadeSeconds > 0)) return Play(name);
    ClipState* target = FindMutable(name);
    if (!target) return false;
    float rate = 1.0f / fadeSeconds;
    for (ClipState& c : clips_) {
        if (&c == target || c.def.layer != target->def.layer || !c.playing) continue;
        c.targetWeight = 0;
        c.fadeRate = rate;
    }
    // A clip still fading out keeps its time and weight and turns round from there. With a 0.5 s
    // fade the rate is 2 per second, so from weight 0.4 it is full again after 0.3 s.
    if (!target->playing) {
        target->playing = true;
        target->timeSeconds = 0;
        target->weight = 0;
    }
    target->targetWeight = 1;
    target->fadeRate = rate;
    return true;
}

bool ClipPlayer::IsPlaying(std::string_view name) const {
    const ClipState* c = Find(name);
    return c && c->playing;
}

bool ClipPlayer::IsPlaying() const {
    for (const ClipState& c : clips_)
        if (c.playing) return true;
    return false;
}

void ClipPlayer::Stop() {
    for (ClipState& c : clips_) Halt(c);
}

void ClipPlayer::Stop(std::string_view name) {
    if (ClipState* c = FindMutable(name)) Halt(*c);
}

void ClipPlayer::Update(float dtSeconds) {
    // Negative or NaN steps count as zero, so time never runs backwards.
    float dt = dtSeconds > 0 ? dtSeconds : 0;
    for (ClipState& c : clips_) {
        if (!c.playing) continue;
        if (c.fadeRate > 0) {
            c.weight = MoveTowards(c.weight, c.targetWeight, c.fadeRate * dt);
            // Snap the rounding sliver so a 0.5 s fade ends on the 0.5 s frame.
            if (std::fabs(c.weight - c.targetWeight) < 1e-4f) {
                c.weight = c.targetWeight;
                c.fadeRate = 0;
            }
            // The target is tested as well, because a clip just starting its fade in also has
            // weight 0 and must not be halted.
            if (c.targetWeight <= 0 && c.weight <= 0) {
                Halt(c);  // faded out
                continue;
            }
        }
        c.timeSeconds += dt;
        if (c.timeSeconds < c.def.lengthSeconds) continue;
        switch (c.def.wrap) {
            case ClipWrap::Once: Halt(c); break;
            // Keeps the overshoot, even over several loops: length 1.2 and time 2.5 give 0.1.
            case ClipWrap::Loop: c.timeSeconds = std::fmod(c.timeSeconds, c.def.lengthSeconds); break;
            case ClipWrap::ClampForever: c.timeSeconds = c.def.lengthSeconds; break;
        }
    }
}

// Comparing targets first makes the incoming clip lead from the first frame of a cross-fade, while
// its weight is still 0 and the outgoing one's is 1. On a full tie the earlier clip stays.
int ClipPlayer::LeadIndex() const {
    int lead = -1;
    for (size_t i = 0; i < clips_.size(); ++i) {
        const ClipState& c = clips_[i];
        if (!c.playing || c.def.layer != 0) continue;
        const ClipState* best = lead < 0 ? nullptr : &clips_[static_cast<size_t>(lead)];
        if (!best || c.targetWeight > best->targetWeight ||
            (c.targetWeight == best->targetWeight && c.weight > best->weight))
            lead = static_cast<int>(i);
    }
    return lead;
}

}  // namespace eng
