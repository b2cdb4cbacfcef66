/*
 * Registers the slider's fields and operations, keeps its value inside the range and maps it to a
 * fraction for drawing.
 */
#include "platform/services/ui/slider.h"

#include <cmath>

namespace eng {

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("value", &Slider::value);
    t.field("wholeNumbers", &Slider::wholeNumbers);
    t.field("interactable", &Slider::interactable);
    t.field("followsPointer", &Slider::followsPointer);
    t.field("color", &Slider::color);
    t.op("SetValue", &Slider::SetValue);
    t.property("normalizedValue", &Slider::normalizedValue);
}

void Slider::SetValue(float v) {
    // A range given the wrong way round still clamps between its two ends.
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = Clamp(v, lo, hi);
    // Rounding can leave the range, so it clamps again to whole ends: in 0.5..3.5, 3.5 rounds to 4
    // and becomes 3.
    if (wholeNumbers) v = Clamp(std::round(v), std::ceil(lo), std::floor(hi));
    value = v;
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Also works for a reversed range: from 10 to 0, 2.5 gives 0.75.
    return Clamp01((value - minValue) / (maxValue - minValue));
}

}  // namespace eng
