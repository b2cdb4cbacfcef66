#include "frontend/scene_switch.h"

namespace frontend {

void SceneSwitch::Describe(eng::TypeBuilder<SceneSwitch>& t) {
    t.field("scene", &SceneSwitch::scene);
    t.op("Load", &SceneSwitch::Load);
}

// The engine logs a scene that is not in the build list.
void SceneSwitch::Load() { engine().loader().LoadSceneNextFrame(scene); }

}  // namespace frontend
