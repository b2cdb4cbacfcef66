// The windowed runner: the game in a window (or an offscreen target for
// screenshots), drawing the active scene, its widgets and its immediate-mode
// panels every frame, with keyboard, mouse and touch input.
//
// One frame, in this order:
//   1. window events: hot keys (` console, F11 full screen, F3 the debug
//      view's markers, F4 wireframe, Escape frees the mouse), resizes (UI screen size), then the rest to
//      the engine input through InputBridge (visible from step 3 on);
//   2. mouse capture: relative mouse look while a level plays (time scale
//      > 0), no immediate-mode panel has controls and the pointer is not freed;
//   3. engine.Step(real frame time, at most 0.1 s) -- the UI service builds
//      its draw list at the end of this step;
//   4. the platform flags (quit, full screen) are applied to the window;
//   5. SceneView fills the RenderFrame; the renderer draws the world, then
//      the UI draw list, debug shapes and the console overlay through
//      Dear ImGui;
//   6. swap; console lines typed this frame run; --stats once a second.
//
// Offscreen (--screenshot FILE.png) the same frame runs at the fixed --dt,
// with no events, and the PNG is written after --frames frames (default 30)
// and the --script, if any; `screenshot PATH` writes one at that point of
// the script. On screen a --script runs alongside play, its lines between
// frames, pausing at each `wait SECONDS` (offscreen `wait` plays that much
// game time); --frames and --seconds then end the run.
#pragma once

#include "app/headless.h"

namespace app {

// True when a display server is named in the environment (DISPLAY or
// WAYLAND_DISPLAY).
bool HasDisplay();

// Opens a window (offscreen when options.screenshot is set) and runs the game
// in it. Returns the exit code; a window that cannot be opened is reported on
// stderr and returns 3.
int RunWindowed(const RunOptions& options);
constexpr int kNoWindowExitCode = 3;

}  // namespace app
