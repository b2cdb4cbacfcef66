/*
 * Sets the alpha of the object's Image and Text each late update from its playing clips.
 */
#include "platform/services/ui/clip_fade.h"

#include "platform/services/anim/clip_animation.h"
#include "platform/engine/engine.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/text.h"

namespace eng {

void ClipFade::LateUpdate() {
    float alpha = 0;
    if (const ClipAnimation* clips = GetComponent<ClipAnimation>()) {
        for (const ClipState& s : clips->player().Clips())
            if (s.playing) alpha = std::max(alpha, peakAlpha * s.weight * (1.0f - Clamp01(s.NormalizedTime())));
    }
    if (Image* image = GetComponent<Image>()) image->color.a = alpha;
    if (Text* text = GetComponent<Text>()) text->color.a = alpha;
}

}  // namespace eng
