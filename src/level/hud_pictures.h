// The level HUD's pictures, made in code: the coin, the radar disc and its
// blips, the crosshair's outlined ticks, the low-health vignette and the
// hurt marker (one picture per direction, so the marker needs no rotation).
#pragma once

#include "platform/services/ui/picture_catalog.h"

namespace level {

inline constexpr const char* kCoinPicture = "hud_coin";
inline constexpr const char* kRadarPicture = "hud_radar";
inline constexpr const char* kRadarBlipPicture = "hud_radar_blip";
inline constexpr const char* kCrosshairTicksPicture = "hud_crosshair_ticks";
inline constexpr const char* kVignettePicture = "hud_vignette";
inline constexpr int kHurtDirections = 16;
// "hud_hurt_0" points straight ahead (up the screen), then clockwise.
const char* HurtPictureName(int direction);

// Adds those the catalog does not hold yet.
void AddHudPictures(eng::PictureCatalog& pictures);

}  // namespace level
