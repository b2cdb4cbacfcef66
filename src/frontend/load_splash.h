// LoadSplash: the splash scene's only behaviour. It forces time scale 1 (a
// level may have left the game paused) and, 6.5 seconds of game time later,
// begins loading the menu scene "Inventory".
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace frontend {

inline constexpr const char* kMenuScene = "Inventory";

class LoadSplash : public eng::Component {
public:
    static constexpr double kSplashSeconds = 6.5;

    static void Describe(eng::TypeBuilder<LoadSplash>& t);

    void Start() override;
    eng::Routine Load();
};

}  // namespace frontend
