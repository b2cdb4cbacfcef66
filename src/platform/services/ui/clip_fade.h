// ClipFade: shows an on-screen effect (a blood flash, a "+500" reward) only
// while the clip animation on its object plays, fading it out over the clip.
// The widgets on the object (Image, Text) get alpha = peakAlpha x (1 - t) with
// t the playing clip's normalized time, and 0 when nothing plays.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

class ClipFade : public Component {
public:
    float peakAlpha = 1;

    static void Describe(TypeBuilder<ClipFade>& t) { t.field("peakAlpha", &ClipFade::peakAlpha); }
    void LateUpdate() override;
};

}  // namespace eng
