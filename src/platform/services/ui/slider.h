// Slider: a value between minValue and maxValue drawn as a bar with a handle.
//
// The armoury writes its gun statistics into sliders; they are displays, so a
// retained slider does not follow the pointer (the immediate-mode
// HorizontalSlider does) unless `followsPointer` is set: then a click on it
// takes the value under the pointer and drags it while button 0 stays held
// (the showcase's distance slider). SetValue clamps and, with wholeNumbers, rounds; the
// UI service does the same to values written directly on its next pass.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/ui/ui_types.h"

namespace eng {

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    bool interactable = true;     // drawn as disabled when false
    bool followsPointer = false;  // a control the player drags, not a display
    Color color = Color::White();

    static void Describe(TypeBuilder<Slider>& t);

    void SetValue(float v);
    // Puts a directly written value back into range.
    void ClampValue() { SetValue(value); }
    // Position of the value in the range, 0..1; 0 for an empty range.
    float normalizedValue() const;
};

}  // namespace eng
