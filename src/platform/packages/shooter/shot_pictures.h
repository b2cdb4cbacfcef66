// The pictures of the shot feedback, made in code: the muzzle flash, the
// crosshair's hit marker and the sniper scope's black surround with its
// clear round lens and fine cross.
#pragma once

#include "platform/services/ui/picture_catalog.h"

namespace shooter {

inline constexpr const char* kMuzzleFlashPicture = "muzzle_flash";
inline constexpr const char* kHitMarkerPicture = "hit_marker";
inline constexpr const char* kScopePicture = "sniper_scope";

// Adds those the catalog does not hold yet.
void AddShotPictures(eng::PictureCatalog& pictures);

}  // namespace shooter
