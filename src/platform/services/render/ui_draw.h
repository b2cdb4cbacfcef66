// The one way game and UI code reach Dear ImGui: widgets are issued from
// RenderFrame::drawUi, between the renderer's ImGui::NewFrame and Render.
#pragma once

#include <imgui.h>

#include "platform/core/math.h"

namespace eng {

inline ImVec4 ToImVec4(Color c) { return {c.r, c.g, c.b, c.a}; }
inline ImU32 ToImU32(Color c) { return ImGui::ColorConvertFloat4ToU32(ToImVec4(c)); }

}  // namespace eng
