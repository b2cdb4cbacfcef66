// AdsHook: what the level and the menus ask of the ads manager. The manager
// lives in the advertising code, above the level and beside the menus, so it
// implements this interface and callers find it by the interface.
#pragma once

#include "platform/engine/engine.h"

namespace level {

class AdsHook {
public:
    virtual ~AdsHook() = default;
    // Shows a rewarded video; what it grants is the ads manager's business.
    virtual void ShowLumoAddAndAdmobRewarded() = 0;
    // Hides the native advertisement, if one shows.
    virtual void HidenativeAdvance() = 0;
};

// The first enabled component of an active object implementing AdsHook, in
// scene order; null when the scene has no ads manager. A scan of the scene:
// meant for button presses and scene changes, not for every frame.
AdsHook* FindAdsHook(eng::Engine& engine);

}  // namespace level
