/*
 * Turns enable and disable into show and hide calls on this engine's manager, looked up anew each
 * time.
 */
#include "ads/show_native_advance.h"

#include "ads/admob_ads_manager.h"

namespace ads {

void ShowNativeAdvance::OnEnable() {
    if (Admob_AdsManager* m = Admob_AdsManager::Current(engine())) m->ShowNativeAdvanceAtLoading();
}

void ShowNativeAdvance::OnDisable() {
    if (Admob_AdsManager* m = Admob_AdsManager::Current(engine())) m->HidenativeAdvance();
}

}  // namespace ads
