/*
 * Runs the splash as one coroutine: Start launches Load, which waits and then queues the menu
 * scene.
 */
#include "frontend/load_splash.h"

#include "platform/engine/engine.h"

namespace frontend {

void LoadSplash::Describe(eng::TypeBuilder<LoadSplash>& t) { t.routine("Load", &LoadSplash::Load); }

void LoadSplash::Start() {
    // At a leftover time scale of 0 the game-time wait in Load would never end.
    engine().SetTimeScale(1);
    StartRoutine(Load());
}

eng::Routine LoadSplash::Load() {
    co_await eng::WaitSeconds{kSplashSeconds};
    engine().loader().LoadSceneNextFrame(kMenuScene);
}

}  // namespace frontend
