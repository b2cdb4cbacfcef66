/*
 * Paints a list of UI items, and debug shapes from the 3D world, into an ImGui draw list.
 * DrawUiItems walks the items in order and hands them by kind to the small painters above it, so
 * later items cover earlier ones, and a button also looks at the item just before it. World points
 * take another path: they are turned into the camera's space, checked against the near plane, then
 * divided by depth to give pixels. Nothing is kept between calls, but text uses ImGui's current
 * font, so an ImGui frame must be under way.
 */
#include "app/ui_view.h"

#include "platform/services/ui/picture_catalog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

namespace app {

namespace {

using eng::Color;
using eng::ScreenRect;
using eng::UiDrawItem;

constexpr float kPi = 3.14159265f;

ImVec2 Min(const ScreenRect& r) { return {r.x, r.y}; }
ImVec2 Max(const ScreenRect& r) { return {r.x + r.w, r.y + r.h}; }

ImU32 Rgba(Color c, float alphaScale = 1) {
    c.a *= alphaScale;
    return eng::ToImU32(c);
}

// Blends all four channels, alpha included; t = 0 gives a and t = 1 gives b, and t is not clamped.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Whole-rectangle pie from twelve o'clock, clockwise; the draw list's convex
// fill cannot take more than half a turn, so it goes in thin slices.
void DrawRadialFill(ImDrawList& dl, const ScreenRect& r, float fill, ImU32 col) {
    if (fill <= 0) return;
    const ImVec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    // Half the diagonal, the distance from centre to corner: a 30 by 40 rectangle gives 25. The
    // pie spills over the sides and the clip rectangle trims it.
    const float radius = std::sqrt(r.w * r.w + r.h * r.h) * 0.5f;
    dl.PushClipRect(Min(r), Max(r), true);
    // A full turn takes 48 slices, so a fill of 0.25 takes 12 of 7.5 degrees each; a tiny fill
    // still gets one.
    const int slices = std::max(1, static_cast<int>(std::ceil(fill * 48)));
    // With y pointing down, minus a quarter turn is twelve o'clock and growing angles run
    // clockwise. The cap stops a fill above 1 from overlapping itself, which would show in a
    // translucent colour.
    const float start = -kPi * 0.5f, sweep = 2 * kPi * std::min(fill, 1.0f);
    for (int i = 0; i < slices; ++i) {
        const float a0 = start + sweep * static_cast<float>(i) / static_cast<float>(slices);
        const float a1 = start + sweep * static_cast<float>(i + 1) / static_cast<float>(slices);
        dl.AddTriangleFilled(c, {c.x + std::cos(a0) * radius, c.y + std::sin(a0) * radius},
                             {c.x + std::cos(a1) * radius, c.y + std::sin(a1) * radius}, col);
    }
    dl.PopClipRect();
}

// Multiplies channel by channel, so a white tint leaves the shape's own colour as it is.
Color Tint(Color shape, Color tint) { return {shape.r * tint.r, shape.g * tint.g, shape.b * tint.b, shape.a * tint.a}; }

// A catalog picture: its shapes scaled into the rectangle, tinted by the
// image's colour, cut to the filled part.
void DrawPicture(ImDrawList& dl, const UiDrawItem& it, const ScreenRect& part) {
    const ScreenRect& r = it.rect;
    // Shape points are fractions of the whole rectangle, not of `part`, so a half-filled picture
    // is cut off rather than squashed: {0.5, 0.5} stays at the centre whatever the fill.
    auto at = [&](eng::Vec2 p) { return ImVec2{r.x + p.x * r.w, r.y + p.y * r.h}; };
    dl.PushClipRect(Min(part), Max(part), true);
    for (const eng::PictureShape& s : it.pictureShapes->shapes) {
        const ImU32 col = Rgba(Tint(s.color, it.color));
        switch (s.kind) {
            case eng::PictureShape::Kind::Rect: dl.AddRectFilled(at(s.a), at(s.b), col); break;
            case eng::PictureShape::Kind::Ellipse: {
                // a and b are opposite corners of the ellipse's bounding box; the absolute values
                // below let them come in either order.
                const ImVec2 a = at(s.a), b = at(s.b);
                const ImVec2 c{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
                const float rx = std::fabs(b.x - a.x) * 0.5f, ry = std::fabs(b.y - a.y) * 0.5f;
                // Angles grow clockwise on a y-down screen, as the convex fill wants.
                constexpr int kSegments = 32;
                // Stops one step short of the full turn, because the fill closes the outline
                // itself.
                for (int k = 0; k < kSegments; ++k) {
                    const float t = 2 * kPi * static_cast<float>(k) / kSegments;
                    dl.PathLineTo({c.x + std::cos(t) * rx, c.y + std::sin(t) * ry});
                }
                dl.PathFillConvex(col);
                break;
            }
            case eng::PictureShape::Kind::Triangle: {
                const ImVec2 a = at(s.a);
                ImVec2 b = at(s.b), c = at(s.c);
                // Clockwise on screen for the anti-aliased fill, whatever order the picture gave.
                if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) std::swap(b, c);
                dl.AddTriangleFilled(a, b, c, col);
                break;
            }
        }
    }
    dl.PopClipRect();
}

void DrawImage(ImDrawList& dl, const UiDrawItem& it) {
    const ImU32 col = Rgba(it.color);
    if (it.pictureShapes) {
        // A radial fill shows the whole picture; the other fills cut it.
        const bool radial = it.fillMethod == eng::FillMethod::Radial360;
        const ScreenRect part = radial ? it.rect : eng::FilledPart(it.rect, it.fillMethod, it.fillOrigin, it.fill);
        if (part.w > 0 && part.h > 0) DrawPicture(dl, it, part);
        return;
    }
    if (it.fillMethod == eng::FillMethod::Radial360) {
        DrawRadialFill(dl, it.rect, it.fill, col);
        return;
    }
    // Without a picture the image is a plain coloured rectangle, cut to its filled part; an empty
    // part draws nothing.
    const ScreenRect part = eng::FilledPart(it.rect, it.fillMethod, it.fillOrigin, it.fill);
    if (part.w <= 0 || part.h <= 0) return;
    dl.AddRectFilled(Min(part), Max(part), col);
}

void DrawBox(ImDrawList& dl, const UiDrawItem& it) {
    dl.AddRectFilled(Min(it.rect), Max(it.rect), Rgba(it.color), 4.0f);
    // The outline's alpha follows the box's own, so a fading box takes its border with it.
    dl.AddRect(Min(it.rect), Max(it.rect), Rgba({1, 1, 1, 0.25f * it.color.a}), 4.0f);
}

void DrawText(ImDrawList& dl, const UiDrawItem& it) {
    if (it.text.empty() || it.color.a <= 0) return;
    ImFont* font = ImGui::GetFont();
    const float size = std::max(it.fontSize, 4.0f);
    // The alignment value counts through a 3 by 3 grid row by row: 5 gives column 2 and row 1,
    // right and middle.
    const int col = static_cast<int>(it.align) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(it.align) / 3;  // 0 top, 1 middle, 2 bottom

    // Lines are placed one by one so centred and right-aligned text lines up
    // per line, as a label of several lines should.
    int lines = 1;
    // One more line than there are newlines, so a trailing newline adds an empty line to the
    // block's height.
    for (char ch : it.text) lines += ch == '\n' ? 1 : 0;
    const float lineH = size * 1.15f;
    const float blockH = lineH * static_cast<float>(lines);
    float y = it.rect.y;
    if (row == 1) y += (it.rect.h - blockH) * 0.5f;
    if (row == 2) y += it.rect.h - blockH;

    const ImU32 textCol = Rgba(it.color);
    const ImU32 shadowCol = Rgba({0, 0, 0, 0.6f * it.color.a});
    // One pixel up to size 16, then growing with the text: size 32 gives 2.
    const float shadow = std::max(1.0f, size / 16.0f);
    std::string_view rest = it.text;
    // The margin leaves room for the shadow and for glyphs that lean slightly out of the box; text
    // beyond it is cut.
    dl.PushClipRect({it.rect.x - 2, it.rect.y - 2}, {it.rect.x + it.rect.w + 4, it.rect.y + it.rect.h + 4}, true);
    while (true) {
        const size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, line.data(), line.data() + line.size());
        float x = it.rect.x;
        if (col == 1) x += (it.rect.w - extent.x) * 0.5f;
        if (col == 2) x += it.rect.w - extent.x;
        // Whole pixels keep the glyphs sharp. Only the drawn position is rounded, while y keeps
        // its fraction so the error does not add up over many lines.
        x = std::round(x);
        const float ly = std::round(y);
        dl.AddText(font, size, {x + shadow, ly + shadow}, shadowCol, line.data(), line.data() + line.size());
        dl.AddText(font, size, {x, ly}, textCol, line.data(), line.data() + line.size());
        y += lineH;
        // Must come before the next substr: npos + 1 wraps to 0, which would give back the same
        // text and loop for ever.
        if (nl == std::string_view::npos) break;
        rest = rest.substr(nl + 1);
    }
    dl.PopClipRect();
}

// `hasImage`: the button's own image was drawn just before it, so that image
// is the face and only the bevel and the states go on top.
void DrawButton(ImDrawList& dl, const UiDrawItem& it, bool hasImage, const PointerState& pointer) {
    const bool disabled = it.state == eng::UiButtonState::Disabled;
    // A disabled button ignores the pointer, and as pressed needs hover, it can show neither
    // state.
    const bool hover = !disabled && it.rect.Contains(pointer.position);
    const bool pressed = hover && pointer.primaryHeld;
    // A quarter of the shorter side, at most 6: an 80 by 20 button gets 5.
    const float rounding = std::min(6.0f, std::min(it.rect.w, it.rect.h) * 0.25f);
    const ImVec2 a = Min(it.rect), b = Max(it.rect);
    if (!hasImage) {
        const Color face = disabled  ? Color{0.32f, 0.32f, 0.34f, 0.9f}
                           : pressed ? Color{0.16f, 0.36f, 0.58f, 0.95f}
                           : hover   ? Color{0.30f, 0.56f, 0.86f, 0.95f}
                                     : Color{0.22f, 0.45f, 0.74f, 0.95f};
        dl.AddRectFilled(a, b, Rgba(face), rounding);
        // Light upper half: reads as a raised face rather than a flat panel.
        if (!pressed)
            dl.AddRectFilled(a, {b.x, a.y + it.rect.h * 0.45f}, Rgba({1, 1, 1, disabled ? 0.04f : 0.12f}), rounding,
                             ImDrawFlags_RoundCornersTop);
    } else if (hover) {
        // Pressed implies hover, so this one branch both darkens a held image and lightens one
        // merely pointed at.
        dl.AddRectFilled(a, b, Rgba(pressed ? Color{0, 0, 0, 0.25f} : Color{1, 1, 1, 0.15f}), rounding);
    }
    const Color rim = disabled ? Color{0.5f, 0.5f, 0.5f, 0.6f} : pressed ? Color{0, 0, 0, 0.7f} : Color{1, 1, 1, 0.55f};
    dl.AddRect(a, b, Rgba(rim), rounding, 0, pressed ? 2.0f : 1.5f);
    // The dark line along the bottom edge makes the button look raised; dropping it while pressed
    // makes it look pushed in.
    if (!pressed && !disabled) dl.AddLine({a.x + rounding, b.y}, {b.x - rounding, b.y}, Rgba({0, 0, 0, 0.5f}), 2.0f);
    // Drawn last so that the grey veil also covers the button's image.
    if (disabled) dl.AddRectFilled(a, b, Rgba({0.25f, 0.25f, 0.25f, 0.55f}), rounding);
}

void DrawSlider(ImDrawList& dl, const UiDrawItem& it) {
    const bool disabled = it.state == eng::UiButtonState::Disabled;
    const float cy = it.rect.y + it.rect.h * 0.5f;
    const float trackH = std::max(3.0f, it.rect.h * 0.3f);
    const float radius = std::max(4.0f, it.rect.h * 0.45f);
    // The track is inset by half the handle's radius, so at either end the handle overhangs the
    // rectangle by the other half. With height 40 the radius is 18, the inset 9 and the overhang
    // 9.
    const float x0 = it.rect.x + radius * 0.5f, x1 = it.rect.x + it.rect.w - radius * 0.5f;
    // Clamped so that a value outside 0..1 leaves the handle at the end of the track.
    const float hx = x0 + (x1 - x0) * std::clamp(it.value01, 0.0f, 1.0f);
    const Color fillCol = disabled ? Color{0.45f, 0.45f, 0.45f, 1} : Mix(it.color, {0.2f, 0.6f, 1, 1}, 0.5f);
    dl.AddRectFilled({x0, cy - trackH * 0.5f}, {x1, cy + trackH * 0.5f}, Rgba({0.08f, 0.08f, 0.1f, 0.8f}), trackH);
    dl.AddRectFilled({x0, cy - trackH * 0.5f}, {hx, cy + trackH * 0.5f}, Rgba(fillCol), trackH);
    dl.AddCircleFilled({hx, cy}, radius, Rgba(disabled ? Color{0.6f, 0.6f, 0.6f, 1} : Color{0.95f, 0.95f, 0.95f, 1}));
    dl.AddCircle({hx, cy}, radius, Rgba({0, 0, 0, 0.5f}), 0, 1.5f);
}

}  // namespace

void DrawUiItems(ImDrawList& dl, std::span<const UiDrawItem> items, const PointerState& pointer) {
    for (size_t i = 0; i < items.size(); ++i) {
        const UiDrawItem& it = items[i];
        switch (it.kind) {
            case eng::UiDrawKind::Rect: DrawImage(dl, it); break;
            case eng::UiDrawKind::Box: DrawBox(dl, it); break;
            case eng::UiDrawKind::Text: DrawText(dl, it); break;
            case eng::UiDrawKind::Slider: DrawSlider(dl, it); break;
            case eng::UiDrawKind::Focus: {
                // Outside the control, thick enough to read over any face.
                const float rounding = std::min(8.0f, std::min(it.rect.w, it.rect.h) * 0.3f);
                // Grows the rectangle by 4 on each side, hence 8 in width and height.
                dl.AddRect({it.rect.x - 4, it.rect.y - 4}, {it.rect.x + it.rect.w + 4, it.rect.y + it.rect.h + 4},
                           Rgba(it.color), rounding, 0, 3.0f);
                break;
            }
            case eng::UiDrawKind::Button: {
                // The image counts as the face only if it comes directly before the button,
                // belongs to the same object and is visible enough. Serial 0 matches nothing, and
                // an image with alpha 0.05 or less leaves the button to draw its own face.
                const bool hasImage = i > 0 && it.objectSerial != 0 && items[i - 1].objectSerial == it.objectSerial &&
                                      items[i - 1].kind == eng::UiDrawKind::Rect && items[i - 1].color.a > 0.05f;
                DrawButton(dl, it, hasImage, pointer);
                break;
            }
        }
    }
}

// Returns false, leaving `screen` untouched, for a point nearer than the near plane. A true result
// does not mean the point is on screen: one off to the side gives coordinates outside the width
// and height.
bool ProjectToScreen(const eng::RenderCamera& camera, float width, float height, eng::Vec3 world, eng::Vec2& screen) {
    const eng::Vec3 v = camera.rotation.Inverse() * (world - camera.position);
    if (v.z < camera.nearClip) return false;
    // Pixels per unit of sideways offset at depth 1; dividing by 360 halves the angle as it
    // converts it to radians. A 60 degree view 720 high gives about 623.5, so a point 1 to the
    // right at depth 10 lands about 62 pixels right of centre.
    const float f = (height * 0.5f) / std::tan(camera.fovYDeg * kPi / 360.0f);
    screen = {width * 0.5f + v.x / v.z * f, height * 0.5f - v.y / v.z * f};
    return true;
}

void DrawDebugShapes(ImDrawList& dl, std::span<const eng::DebugShape> shapes, const eng::RenderCamera& camera,
                     float width, float height) {
    const eng::Quat inv = camera.rotation.Inverse();
    const float f = (height * 0.5f) / std::tan(camera.fovYDeg * kPi / 360.0f);
    for (const eng::DebugShape& s : shapes) {
        if (s.kind == eng::DebugShape::Kind::Line) {
            // Clip against the near plane so a line passing beside the eye
            // still shows its visible part.
            eng::Vec3 a = inv * (s.a - camera.position), b = inv * (s.b - camera.position);
            const float zn = camera.nearClip;
            // With both ends in front of the near plane's depth nothing is visible. Past this
            // check at most one end needs moving, so the two depths differ and the divisions below
            // cannot be by zero.
            if (a.z < zn && b.z < zn) continue;
            // Slides the near end along the line to the plane: depths -1 and 3 with the plane at 1
            // give (1 + 1) / (3 + 1) = 0.5, the midpoint, whose depth is 1.
            if (a.z < zn) a = a + (b - a) * ((zn - a.z) / (b.z - a.z));
            if (b.z < zn) b = b + (a - b) * ((zn - b.z) / (a.z - b.z));
            const ImVec2 pa{width * 0.5f + a.x / a.z * f, height * 0.5f - a.y / a.z * f};
            const ImVec2 pb{width * 0.5f + b.x / b.z * f, height * 0.5f - b.y / b.z * f};
            dl.AddLine(pa, pb, Rgba(s.color), 1.5f);
        } else {
            eng::Vec2 c;
            // A round shape is judged by its centre alone and is not clipped as a line is. Passing
            // this test also means the depth below is at least nearClip.
            if (!ProjectToScreen(camera, width, height, s.a, c)) continue;
            const float depth = (inv * (s.a - camera.position)).z;
            // The radius shrinks with distance: 0.5 at depth 10 with a scale of 623.5 is about 31
            // pixels. The floor of 1.5 keeps far shapes visible.
            const float r = std::max(1.5f, s.radius / depth * f);
            dl.AddCircleFilled({c.x, c.y}, r, Rgba(s.color, 0.6f));
            dl.AddCircle({c.x, c.y}, r, Rgba(s.color), 0, 1.0f);
        }
    }
}

}  // namespace app
