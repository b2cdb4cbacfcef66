/*
 * Registers the image's fields and fill operation by name and keeps the fill amount within 0..1.
 */
#include "platform/services/ui/image.h"

#include <cmath>

namespace eng {

void Image::Describe(TypeBuilder<Image>& t) {
    t.field("color", &Image::color);
    t.field("picture", &Image::picture);
    t.field("fillAmount", &Image::fillAmount);
    t.field("fillMethod", &Image::fillMethod);
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("raycastTarget", &Image::raycastTarget);
    t.op("SetFillAmount", &Image::SetFillAmount);
}

// NaN is caught first because it fails every ordered comparison a clamp relies on; 1.3 becomes 1.
void Image::SetFillAmount(float fill) { fillAmount = std::isnan(fill) ? 0.0f : Clamp01(fill); }

}  // namespace eng
