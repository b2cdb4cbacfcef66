// Wiring of the UI layer: its component kinds, its services and its console
// commands. The application calls these once at start-up.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/ui/platform_service.h"

namespace eng {

// Registers Canvas, RectPlacement, Text, Image, Slider and Button; safe to
// call more than once.
void RegisterUiKinds();

// Adds UiService, DebugDraw and PlatformService to the engine.
void InstallUiServices(Engine& engine, const PlatformConfig& platform = {});

// A console command handler: the words after the command name and the raw
// rest of the line in; the answer's members out (without "ok"); false with
// out["error"] on failure. The same shape as the app console's handlers.
using UiCommand = ConsoleHandler;

// The console commands of the UI services (docs/ui.md):
//   click OBJECT        clicks the first Button on OBJECT
//   widgets             every shown widget with its rectangle and values
//   screen [W H]        reads or sets the UI screen size
//   gizmos [on|off]     switches the debug view; without a word, last frame's shapes
//   platform            the quit, full-screen and wireframe flags and opened links
// Commands of a service that is not installed answer with an error.
std::vector<std::pair<std::string, UiCommand>> UiConsoleCommands(Engine& engine);

}  // namespace eng
