/*
 * Makes TouchControls known to the engine by name, after registering the UI kinds it uses.
 */
#include "platform/packages/touch/touch_kinds.h"

#include "platform/packages/touch/touch_controls.h"
#include "platform/services/ui/ui_setup.h"

namespace touch {

void RegisterTouchKinds() {
    eng::RegisterUiKinds();
    eng::RegisterKind<TouchControls>("TouchControls");
}

}  // namespace touch
