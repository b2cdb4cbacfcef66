/*
 * Registers the three ads components under their class names; a new ads component needs its own
 * line in this function.
 */
#include "ads/ads_kinds.h"

#include "ads/admob_ads_manager.h"
#include "ads/show_native_advance.h"
#include "ads/show_native_advance_left_bottom.h"

namespace ads {

void RegisterAdsKinds() {
    eng::RegisterKind<Admob_AdsManager>("Admob_AdsManager");
    eng::RegisterKind<ShowNativeAdvance>("ShowNativeAdvance");
    eng::RegisterKind<ShowNativeAdvanceLeftBottom>("ShowNativeAdvanceLeftBottom");
}

}  // namespace ads
