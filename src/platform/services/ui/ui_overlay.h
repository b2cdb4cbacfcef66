// UiOverlay: something a package draws over the whole user interface (an
// advertising placeholder, a full-screen cover). Overlays run before the
// components' panels within the UI step, so their controls see the frame's
// clicks first, and their items are drawn on top of everything else.
#pragma once

namespace eng {

class Gui;

class UiOverlay {
public:
    virtual ~UiOverlay() = default;
    // Draws with the immediate-mode calls of `gui`; its buttons take clicks
    // before any panel or widget.
    virtual void OnOverlayGUI(Gui& gui) = 0;
    // While true, clicks the overlay did not use reach nothing beneath it.
    virtual bool CoversScreen() const = 0;
};

}  // namespace eng
