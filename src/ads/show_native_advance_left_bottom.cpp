/*
 * Passes enable and disable on to this engine's manager, keeping no pointer to it between the two
 * calls.
 */
#include "ads/show_native_advance_left_bottom.h"

#include "ads/admob_ads_manager.h"

namespace ads {

void ShowNativeAdvanceLeftBottom::OnEnable() {
    if (Admob_AdsManager* m = Admob_AdsManager::Current(engine())) m->ShowNativeAdvanceRect();
}

void ShowNativeAdvanceLeftBottom::OnDisable() {
    if (Admob_AdsManager* m = Admob_AdsManager::Current(engine())) m->HidenativeAdvance();
}

}  // namespace ads
