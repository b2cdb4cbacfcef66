/*
 * Cuts a rectangle down to its filled share along one axis, after clamping the fill to 0..1.
 */
#include "platform/services/ui/ui_types.h"

namespace eng {

ScreenRect FilledPart(const ScreenRect& r, FillMethod method, int origin, float fill) {
    fill = Clamp01(fill);
    ScreenRect out = r;
    switch (method) {
        case FillMethod::Horizontal:
            out.w = r.w * fill;
            // Keeps the right edge fixed: x 10, w 100, fill 0.25 gives w 25, x 85.
            if (origin == 1) out.x = r.x + r.w - out.w;
            break;
        case FillMethod::Vertical:
            out.h = r.h * fill;
            if (origin == 1) out.y = r.y + r.h - out.h;
            break;
        case FillMethod::None:
        case FillMethod::Radial360: break;
    }
    return out;
}

}  // namespace eng
