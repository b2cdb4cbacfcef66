/*
 * Blends a widget's size and colour towards the entry whose clip is playing. Each late update
 * picks the entry, records the starting look if the choice changed, then interpolates from that
 * look by the clip's normalized time.
 */
#include "platform/services/ui/clip_look.h"

#include "platform/engine/engine.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/rect_placement.h"

namespace eng {

void ClipLook::LateUpdate() {
    const ClipAnimation* clips = GetComponent<ClipAnimation>();
    if (!clips) return;
    int32_t playing = -1;
    float t = 0;
    // Entries are tried in list order, so the earliest one wins when several named clips play
    // together.
    for (size_t i = 0; i < looks.size() && playing < 0; ++i)
        for (const ClipState& s : clips->player().Clips())
            if (s.playing && s.def.name == looks[i].clip) {
                playing = static_cast<int32_t>(i);
                t = Clamp01(s.NormalizedTime());
                // A ClampForever clip past its end reports time at its length.
                break;
            }
    RectPlacement* rect = GetComponent<RectPlacement>();
    Image* image = GetComponent<Image>();
    // The start is captured only on a change; doing it each frame would blend from an already
    // moved value. From width 10 to 30, t = 0.25 gives 15.
    if (playing != current) {
        current = playing;
        if (rect) fromSize_ = rect->size;
        if (image) fromColor_ = image->color;
    }
    if (playing < 0) return;
    const ClipLookEntry& look = looks[static_cast<size_t>(playing)];
    if (rect) rect->size = {Lerp(fromSize_.x, look.size.x, t), Lerp(fromSize_.y, look.size.y, t)};
    if (image)
        image->color = {Lerp(fromColor_.r, look.color.r, t), Lerp(fromColor_.g, look.color.g, t),
                        Lerp(fromColor_.b, look.color.b, t), Lerp(fromColor_.a, look.color.a, t)};
}

}  // namespace eng
