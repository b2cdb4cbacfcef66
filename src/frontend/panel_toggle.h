// PanelToggle: shows or hides a panel at once, for the menu scene's buttons
// (opening the quit dialog or the rewarded-video offer, going back to the
// main menu). It carries no logic of its own.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace frontend {

class PanelToggle : public eng::Component {
public:
    static void Describe(eng::TypeBuilder<PanelToggle>& t);

    void Open(eng::ObjectRef panel);
    void Close(eng::ObjectRef panel);
};

}  // namespace frontend
