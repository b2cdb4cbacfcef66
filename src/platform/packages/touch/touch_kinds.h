// Entry point of the touch-controls package.
#pragma once

namespace touch {

// Registers TouchControls (and the UI kinds its widgets use); safe to call
// more than once.
void RegisterTouchKinds();

}  // namespace touch
