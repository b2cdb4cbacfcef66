// RectPlacement: where a widget sits inside its parent's rectangle.
//
// Anchors and the pivot are fractions of the parent rectangle measured from
// its top-left corner (y down, like the screen). The anchors span a box in the
// parent; `size` is added to that box's size and `offset` moves the pivot
// from its place in the box, both in reference pixels. So anchors (0,0)-(1,1)
// with size (0,0) fill the parent, and equal anchors with a size give a fixed
// size pinned to that point. An object without a RectPlacement takes its
// parent's rectangle; a Canvas's own rectangle is the whole screen.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/ui/ui_types.h"

namespace eng {

class RectPlacement : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset{0, 0};    // reference pixels, pivot from its anchor point
    Vec2 size{100, 100};  // reference pixels, added to the anchor box size

    static void Describe(TypeBuilder<RectPlacement>& t);

    // This rectangle in screen pixels, given the parent's screen rectangle and
    // the canvas scale (screen pixels per reference pixel).
    ScreenRect Place(const ScreenRect& parent, float scale) const;
};

}  // namespace eng
