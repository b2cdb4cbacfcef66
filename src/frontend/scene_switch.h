// SceneSwitch: a button's way to another scene at once, with no loading
// screen: the menu's "SHOWCASE" button and the showcase's "MENU" button.
// An unknown scene is logged (by the engine) and nothing changes.
#pragma once

#include <string>

#include "platform/engine/engine.h"

namespace frontend {

class SceneSwitch : public eng::Component {
public:
    std::string scene;  // a scene of the build list (assets/scenes/build.json)

    static void Describe(eng::TypeBuilder<SceneSwitch>& t);
    void Load();
};

}  // namespace frontend
