// Plain types shared by the widgets, the immediate-mode panel and the renderer.
//
// Screen space is pixels with the origin at the top-left corner and y going
// down, the same as the pointer positions in eng::Input. The draw list is
// plain data: the renderer turns it into Dear ImGui draw-list calls, tests and
// the console read it directly.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/core/math.h"
#include "platform/engine/type_registry.h"

namespace eng {

struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const ScreenRect&) const = default;
    // Half-open on the far edges, so two rectangles that touch never both
    // take one click.
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + w, y + h}; }
};

enum class TextAlign : uint8_t {
    TopLeft,
    TopCenter,
    TopRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

// How an image shows a partial fill. None draws the whole image whatever the
// fill amount; the others keep `fillAmount` of the rectangle.
enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial360 };

enum class UiDrawKind : uint8_t {
    Rect,  // a retained image: colour, picture, fill
    Box,   // an immediate-mode box background (panel style)
    Text,
    Slider,  // track plus handle at `value01`
    Button,  // the clickable area of a button; its look comes from an image, if any
    Focus,   // the gamepad's focus: an outline round `rect`
};

enum class UiButtonState : uint8_t { Normal, Disabled };

// One thing to draw, in back-to-front order. Only the members that belong to
// `kind` are meaningful.
struct Picture;

struct UiDrawItem {
    UiDrawKind kind = UiDrawKind::Rect;
    ScreenRect rect;
    Color color;
    // Rect
    std::string picture;
    // The picture's shapes when the catalog holds `picture`; null draws a
    // plain rectangle. Valid while the UI service lives.
    const Picture* pictureShapes = nullptr;
    float fill = 1;  // 0..1
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;  // 0: fill grows from the left (top); 1: from the right (bottom)
    // Text
    std::string text;
    float fontSize = 14;  // screen pixels
    TextAlign align = TextAlign::TopLeft;
    // Slider
    float value01 = 0;
    // Button and Slider
    UiButtonState state = UiButtonState::Normal;
    // The scene object the item came from; 0 for immediate-mode items.
    uint64_t objectSerial = 0;
};

// Clears an item for reuse, keeping its text buffers' capacity so that
// rewriting the same texts each frame allocates nothing.
inline void ResetKeepingBuffers(UiDrawItem& item) {
    std::string picture = std::move(item.picture), text = std::move(item.text);
    item = UiDrawItem{};
    picture.clear();
    text.clear();
    item.picture = std::move(picture);
    item.text = std::move(text);
}

// The part of a rectangle an image with this fill covers (Radial360 is drawn
// by the renderer as a sweep; its bounds stay the whole rectangle).
ScreenRect FilledPart(const ScreenRect& r, FillMethod method, int origin, float fill);

}  // namespace eng

template <>
struct eng::EnumNames<eng::TextAlign> {
    using A = eng::TextAlign;
    static constexpr std::pair<const char*, A> items[] = {
        {"TopLeft", A::TopLeft},       {"TopCenter", A::TopCenter},       {"TopRight", A::TopRight},
        {"MiddleLeft", A::MiddleLeft}, {"MiddleCenter", A::MiddleCenter}, {"MiddleRight", A::MiddleRight},
        {"BottomLeft", A::BottomLeft}, {"BottomCenter", A::BottomCenter}, {"BottomRight", A::BottomRight}};
};

template <>
struct eng::EnumNames<eng::FillMethod> {
    using F = eng::FillMethod;
    static constexpr std::pair<const char*, F> items[] = {
        {"None", F::None}, {"Horizontal", F::Horizontal}, {"Vertical", F::Vertical}, {"Radial360", F::Radial360}};
};
