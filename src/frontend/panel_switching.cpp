#include "frontend/panel_switching.h"

#include "platform/engine/engine.h"
#include "platform/services/anim/clip_animation.h"

namespace frontend {

void PanelSwitching::Describe(eng::TypeBuilder<PanelSwitching>& t) { t.op("Swape", &PanelSwitching::Swape); }

void PanelSwitching::Swape(eng::ObjectRef panel) { StartRoutine(SwitchPanel(panel)); }

eng::Routine PanelSwitching::SwitchPanel(eng::ObjectRef panel) {
    co_await eng::NextFrame{};
    // The panel may have gone (a scene change) or been hidden meanwhile; an
    // inactive panel has no animation to play, but is still hidden at the end.
    if (eng::GameObject* p = panel.get())
        if (auto* anim = p->GetComponentInChildren<eng::ClipAnimation>()) anim->PlayClip(kExitClip);
    co_await eng::WaitSeconds{kExitSeconds};
    if (eng::GameObject* p = panel.get()) p->SetActive(false);
}

}  // namespace frontend
