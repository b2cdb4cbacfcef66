// The front end's pictures, made in code as filled shapes (see
// platform/services/ui/picture_catalog.h): the three promotion entries, the
// main-menu reward button with and without a waiting reward, the glow
// behind a claim, and the sound and music switch icons. Added to the UI service's catalog when the game engine is
// made; scene data names them in Image.picture and DailyReward's sprites.
#pragma once

#include "platform/engine/engine.h"

namespace frontend {

inline constexpr const char* kPromoPictures[] = {"promo_raptor_run", "promo_jeep_safari", "promo_fossil_dig"};
inline constexpr const char* kRewardReadyPicture = "reward_ready";
inline constexpr const char* kRewardWaitingPicture = "reward_waiting";
inline constexpr const char* kRewardGlowPicture = "reward_glow";
inline constexpr const char* kSoundOnPicture = "sound_on";
inline constexpr const char* kSoundOffPicture = "sound_off";
inline constexpr const char* kMusicOnPicture = "music_on";
inline constexpr const char* kMusicOffPicture = "music_off";

// Adds every picture above to the engine's UI service; nothing without one.
void AddMenuPictures(eng::Engine& engine);

}  // namespace frontend
