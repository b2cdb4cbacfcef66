/*
 * Keeps a ring position in the preferences and shows the entry it points to. Awake shows it if the
 * stored index fits the list; DownloadGame advances the index, redraws through NextGame, flushes
 * and then opens the link. The component holds no copy of the index, so each method reads it from
 * the preferences.
 */
#include "frontend/cross_promo_manager.h"

#include "level/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/services/ui/platform_service.h"

namespace frontend {

namespace prefkeys = level::prefkeys;

void CrossPromoManager::Describe(eng::TypeBuilder<CrossPromoManager>& t) {
    t.field("_GameDataPause", &CrossPromoManager::_GameDataPause);
    t.op("NextGame", &CrossPromoManager::NextGame);
    t.op("DownloadGame", &CrossPromoManager::DownloadGame);
}

bool CrossPromoManager::StoredIndexFits() const {
    const int32_t index = engine().prefs().GetInt(prefkeys::kCrossPromoIndex, 0);
    // A negative (hand-edited) index fits no panel either.
    return index >= 0 && static_cast<size_t>(index) < _GameDataPause.size();
}

void CrossPromoManager::Awake() {
    // When the index fits no entry, the entries keep the active state they already had.
    if (!StoredIndexFits()) {
        engine().log().Info("Nothing");
        return;
    }
    NextGame(0);
}

void CrossPromoManager::NextGame(int32_t) {
    for (size_t i = 0; i < _GameDataPause.size(); ++i) {
        eng::GameObject* entry = _GameDataPause[i].get();
        // An empty slot still holds its place in the ring; while the index points to it, no entry
        // is shown.
        if (!entry) continue;
        // Read again for each entry, as the panel's own wiring may change it.
        const int32_t index = engine().prefs().GetInt(prefkeys::kCrossPromoIndex, 0);
        entry->SetActive(index >= 0 && static_cast<size_t>(index) == i);
    }
}

void CrossPromoManager::DownloadGame(std::string gamelink) {
    eng::Preferences& prefs = engine().prefs();
    const int32_t index = prefs.GetInt(prefkeys::kCrossPromoIndex, 0);
    // Signed, so an empty list gives -1 and next becomes 0. With three entries last is 2: index 0
    // goes to 1, 1 to 2, and 2 back to 0.
    const int64_t last = static_cast<int64_t>(_GameDataPause.size()) - 1;
    // Past the end, or negative, starts the ring again.
    const int32_t next = index >= 0 && index < last ? index + 1 : 0;
    // Has to be stored before NextGame, which reads the index back.
    prefs.SetInt(prefkeys::kCrossPromoIndex, next);
    NextGame(0);
    engine().log().Info(std::to_string(next));
    prefs.Flush();
    if (eng::PlatformService* platform = engine().service<eng::PlatformService>()) platform->OpenLink(gamelink);
    else engine().log().Warning("CrossPromoManager: no platform service; link not opened: " + gamelink);
}

}  // namespace frontend
