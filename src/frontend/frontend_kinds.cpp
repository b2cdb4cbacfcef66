/*
 * Registers each frontend component class with the engine under a string name, one call per class.
 * The names are literals written separately from the classes, so renaming a class leaves its
 * registered name as it was.
 */
#include "frontend/frontend_kinds.h"

#include "frontend/cross_promo_manager.h"
#include "frontend/daily_reward.h"
#include "frontend/gun_lock_managemnt.h"
#include "frontend/load_splash.h"
#include "frontend/loading_screen.h"
#include "frontend/menu_manager.h"
#include "frontend/music_manager.h"
#include "frontend/panel_switching.h"
#include "frontend/panel_toggle.h"
#include "frontend/scene_switch.h"
#include "frontend/settings_panel.h"
#include "frontend/control_hints.h"
#include "frontend/sound_captions.h"
#include "frontend/turntable.h"
#include "frontend/weapon_switch.h"

namespace frontend {

// A new component needs its header included above and a line here. The compiler does not compare
// the string with the class, so a mistyped name still builds.
void RegisterFrontendKinds() {
    eng::RegisterKind<LoadSplash>("LoadSplash");
    eng::RegisterKind<MenuManager>("MenuManager");
    eng::RegisterKind<PanelSwitching>("PanelSwitching");
    eng::RegisterKind<PanelToggle>("PanelToggle");
    eng::RegisterKind<LoadingScreen>("LoadingScreen");
    eng::RegisterKind<Turntable>("Turntable");
    eng::RegisterKind<WeaponSwitch>("WeaponSwitch");
    // The string matches the class's own spelling letter for letter; changing it alone would
    // register the class under another name.
    eng::RegisterKind<GunLockManagemnt>("GunLockManagemnt");
    eng::RegisterKind<DailyReward>("DailyReward");
    eng::RegisterKind<MusicManager>("MusicManager");
    eng::RegisterKind<CrossPromoManager>("CrossPromoManager");
    eng::RegisterKind<SceneSwitch>("SceneSwitch");
    eng::RegisterKind<SettingsPanel>("SettingsPanel");
    eng::RegisterKind<SoundCaptions>("SoundCaptions");
    eng::RegisterKind<ControlHints>("ControlHints");
}

}  // namespace frontend
