/*
 * Registers the touch controls' kind, after making sure the UI kinds are registered.
 */
#include "platform/touch/touch_kinds.h"

#include "platform/touch/touch_controls.h"
#include "platform/ui/ui_setup.h"

namespace touch {

void RegisterTouchKinds() {
    eng::RegisterUiKinds();
    eng::RegisterKind<TouchControls>("TouchControls");
}

}  // namespace touch
