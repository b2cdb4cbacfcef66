#include "app/game_setup.h"

#include <cstdlib>

#include "app/console.h"
#include "app/scene_view.h"
#include "ads/ads_kinds.h"
#include "cameras/cameras_kinds.h"
#include "creatures/creature_kinds.h"
#include "frontend/frontend_kinds.h"
#include "frontend/menu_pictures.h"
#include "frontend/music_loops.h"
#include "level/level_kinds.h"
#include "npc/npc_kinds.h"
#include "platform/packages/adsdk/adsdk_kinds.h"
#include "platform/packages/adsdk/ads_service.h"
#include "platform/packages/creaturepack/bone_poser.h"
#include "platform/packages/creaturepack/creaturepack_kinds.h"
#include "platform/packages/vehicle/vehicle_kinds.h"
#include "platform/services/anim/animation_service.h"
#include "platform/services/audio/audio_service.h"
#include "platform/engine/prop_scatter.h"
#include "platform/engine/world_kinds.h"
#include "platform/services/nav/navigation_service.h"
#include "platform/services/physics/physics_service.h"
#include "platform/packages/shooter/shooter_kinds.h"
#include "platform/packages/touch/touch_kinds.h"
#include "platform/services/ui/ui_setup.h"

#ifndef PRIMEVAL_ASSETS_DIR
#define PRIMEVAL_ASSETS_DIR "assets"
#endif

namespace app {

std::string DefaultAssetsRoot() {
    if (const char* env = std::getenv("PRIMEVAL_ASSETS"); env && *env) return env;
    return PRIMEVAL_ASSETS_DIR;
}

void RegisterAllKinds() {
    eng::RegisterWorldKinds();
    eng::RegisterPhysicsKinds();
    eng::RegisterNavKinds();
    eng::RegisterAnimKinds();
    eng::RegisterAudioKinds();
    eng::RegisterUiKinds();
    shooter::RegisterShooterKinds();
    touch::RegisterTouchKinds();
    vehicle::RegisterVehicleKinds();
    creaturepack::RegisterCreaturepackKinds();
    adsdk::RegisterAdsdkKinds();
    level::RegisterLevelKinds();
    creatures::RegisterCreatureKinds();
    cameras::RegisterCamerasKinds();
    npc::RegisterNpcKinds();
    frontend::RegisterFrontendKinds();
    ads::RegisterAdsKinds();
}

std::unique_ptr<eng::Engine> CreateGameEngine(const GameOptions& options) {
    RegisterAllKinds();
    eng::EngineConfig cfg;
    cfg.assetsRoot = options.assetsRoot.empty() ? DefaultAssetsRoot() : options.assetsRoot;
    cfg.prefsPath = options.prefsPath;
    cfg.seed = options.seed;
    cfg.echoLog = options.echoLog;
    auto engine = std::make_unique<eng::Engine>(cfg);
    // The scene's look is read (and checked) even where nothing draws it.
    InstallSceneLook(*engine);
    // Order matters within a frame phase: physics steps first; agents move
    // objects before animation reads their speed; audio and the user interface
    // see the frame's final placements. At a scene load the same order holds:
    // scattered props are placed before the navigation mesh is built from them.
    eng::InstallPropScatter(*engine);
    eng::InstallPhysicsService(*engine);
    eng::InstallNavService(*engine);
    eng::InstallAnimService(*engine);
    creaturepack::InstallBonePoser(*engine);  // poses hit volumes from the frame's animation states
    eng::InstallAudioService(*engine, options.useDesktop);
    frontend::AddMusicClips(*engine);  // before any scene names them
    eng::PlatformConfig platform;
    platform.linkMode = options.useDesktop ? eng::LinkMode::Auto : eng::LinkMode::LogOnly;
    eng::InstallUiServices(*engine, platform);
    for (auto& [name, handler] : eng::UiConsoleCommands(*engine)) engine->AddConsoleCommand(name, handler);
    frontend::AddMenuPictures(*engine);
    // After the user interface: the ads draw over it.
    adsdk::InstallAdsService(*engine);
    return engine;
}

bool LoadedSceneIsWhole(const eng::Engine& engine, std::string& err) {
    const auto* nav = engine.service<eng::NavigationService>();
    if (nav && !nav->buildError().empty()) {
        err = "scene '" + engine.loader().activeSceneName() + "': " + nav->buildError();
        return false;
    }
    return true;
}

}  // namespace app
