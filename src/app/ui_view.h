// UiView: draws the UI service's draw list (retained widgets and the
// immediate-mode panels) and the debug-draw shapes with Dear ImGui draw lists,
// over the 3D scene. Call only from RenderFrame::drawUi.
//
// The look: text in the UI layer's TrueType font with a dark drop shadow so
// it reads over bright sky; buttons with a raised face that lights up under
// the pointer, sinks while pressed and greys out when not interactable;
// sliders as a track, a filled part and a round handle. An image whose
// picture is in the UI service's catalog draws the picture's shapes tinted by
// its colour; any other image shows its colour and its fill.
#pragma once

#include <span>

#include "platform/services/render/render_types.h"
#include "platform/services/render/ui_draw.h"
#include "platform/services/ui/debug_draw.h"
#include "platform/services/ui/ui_types.h"

namespace app {

struct PointerState {
    eng::Vec2 position;  // screen pixels
    bool primaryHeld = false;
};

void DrawUiItems(ImDrawList& dl, std::span<const eng::UiDrawItem> items, const PointerState& pointer);

// Projects a world point into screen pixels for `camera` on a screen of
// width x height; false when it lies behind the near plane.
bool ProjectToScreen(const eng::RenderCamera& camera, float width, float height, eng::Vec3 world, eng::Vec2& screen);

void DrawDebugShapes(ImDrawList& dl, std::span<const eng::DebugShape> shapes, const eng::RenderCamera& camera,
                     float width, float height);

}  // namespace app
