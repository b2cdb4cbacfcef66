// Canvas: the root of a tree of retained widgets.
//
// Widgets are laid out in reference pixels (the resolution the panels were
// designed at) and scaled to the screen. A widget draws only while its object
// is active and it sits under an enabled Canvas; a disabled Canvas anywhere
// above a widget hides it. Only the top-most Canvas of a tree decides the
// scale and the sorting order; a Canvas below it just groups widgets.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

enum class CanvasScaleMode : uint8_t {
    ConstantPixelSize,  // one reference pixel is `scaleFactor` screen pixels
    ScaleWithScreen,    // scaled so the reference resolution fills the screen
};

class Canvas : public Component {
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreen;
    Vec2 referenceResolution{1280, 720};
    // ScaleWithScreen: 0 follows the screen width, 1 the height, in between a
    // geometric blend (so halving one side and doubling the other cancels out).
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1;  // ConstantPixelSize only
    // Higher orders draw on top and take clicks first; ties go by scene order.
    int32_t sortingOrder = 0;

    static void Describe(TypeBuilder<Canvas>& t);

    // Screen pixels per reference pixel at this screen size.
    float ScaleFor(Vec2 screenSize) const;
};

}  // namespace eng

template <>
struct eng::EnumNames<eng::CanvasScaleMode> {
    using M = eng::CanvasScaleMode;
    static constexpr std::pair<const char*, M> items[] = {{"ConstantPixelSize", M::ConstantPixelSize},
                                                          {"ScaleWithScreen", M::ScaleWithScreen}};
};

namespace eng {

// The top-most Canvas above (or on) this object, enabled or not; null when the
// object is not under any Canvas.
Canvas* RootCanvasOf(const GameObject& obj);
// True when the object is active and every Canvas on it and above it is
// enabled, with at least one of them: the widget rule for "shown".
bool IsUnderShownCanvas(const GameObject& obj);
// A widget component is shown when it is enabled and its object is under a
// shown canvas.
inline bool IsWidgetShown(const Component& widget) {
    return widget.enabled() && IsUnderShownCanvas(widget.gameObject());
}
// "Root/Child/Grandchild", for messages and the widget list.
std::string ObjectPathOf(const GameObject& obj);

}  // namespace eng
