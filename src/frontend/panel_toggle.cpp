/*
 * Sets the active flag of whatever object the passed reference resolves to; a reference to nothing
 * makes either call do nothing.
 */
#include "frontend/panel_toggle.h"

namespace frontend {

void PanelToggle::Describe(eng::TypeBuilder<PanelToggle>& t) {
    t.op("Open", &PanelToggle::Open);
    t.op("Close", &PanelToggle::Close);
}

void PanelToggle::Open(eng::ObjectRef panel) {
    if (eng::GameObject* p = panel.get()) p->SetActive(true);
}

void PanelToggle::Close(eng::ObjectRef panel) {
    if (eng::GameObject* p = panel.get()) p->SetActive(false);
}

}  // namespace frontend
