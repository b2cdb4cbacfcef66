/*
 * Registers the five layout fields by name and computes a child's screen rectangle from its
 * parent's, sizing it first and then hanging it from its pivot.
 */
#include "platform/services/ui/rect_placement.h"

namespace eng {

void RectPlacement::Describe(TypeBuilder<RectPlacement>& t) {
    t.field("anchorMin", &RectPlacement::anchorMin);
    t.field("anchorMax", &RectPlacement::anchorMax);
    t.field("pivot", &RectPlacement::pivot);
    t.field("offset", &RectPlacement::offset);
    t.field("size", &RectPlacement::size);
}

ScreenRect RectPlacement::Place(const ScreenRect& parent, float scale) const {
    const float boxX0 = parent.x + anchorMin.x * parent.w;
    const float boxY0 = parent.y + anchorMin.y * parent.h;
    const float boxW = (anchorMax.x - anchorMin.x) * parent.w;
    const float boxH = (anchorMax.y - anchorMin.y) * parent.h;
    ScreenRect r;
    r.w = boxW + size.x * scale;
    r.h = boxH + size.y * scale;
    const float pivotX = boxX0 + pivot.x * boxW + offset.x * scale;
    const float pivotY = boxY0 + pivot.y * boxH + offset.y * scale;
    // The size must be final here: with a 200 wide parent at 0, centred anchors and pivot, size
    // 100 and scale 1, pivotX is 100 and x becomes 50.
    r.x = pivotX - pivot.x * r.w;
    r.y = pivotY - pivot.y * r.h;
    return r;
}

}  // namespace eng
