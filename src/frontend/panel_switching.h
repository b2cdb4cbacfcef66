// PanelSwitching: closes a panel with its exit animation. Swape(panel) plays
// the clip "exit" of the first clip animation on the panel or below it on the
// next frame, and hides the panel 0.3 seconds of game time after that. Each
// call runs on its own, so several panels can close at once.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace frontend {

class PanelSwitching : public eng::Component {
public:
    static constexpr double kExitSeconds = 0.3;
    static constexpr const char* kExitClip = "exit";

    static void Describe(eng::TypeBuilder<PanelSwitching>& t);

    void Swape(eng::ObjectRef panel);
    eng::Routine SwitchPanel(eng::ObjectRef panel);
};

}  // namespace frontend
