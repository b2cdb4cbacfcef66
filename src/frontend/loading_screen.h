// LoadingScreen: the look of the menu's loading screen. While its object is
// shown it writes the name of the level the menu will load into `levelName`
// and fills `progressBar` over `seconds` of game time, the menu's wait before
// the load begins.
#pragma once

#include <string>

#include "frontend/menu_manager.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/text.h"

namespace frontend {

class LoadingScreen : public eng::Component {
public:
    eng::Ref<MenuManager> menu;
    eng::Ref<eng::Text> levelName;
    eng::Ref<eng::Image> progressBar;
    float seconds = static_cast<float>(MenuManager::kLoadingSeconds);

    static void Describe(eng::TypeBuilder<LoadingScreen>& t);

    void OnEnable() override;
    void Update() override;

private:
    double shownAt_ = 0;
    std::string shownScene_;  // the scene whose name the text holds
};

// "TropicalStorm" -> "TROPICAL STORM": a scene name as the screen shows it.
std::string LevelTitle(const std::string& scene);

}  // namespace frontend
