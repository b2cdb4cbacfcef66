// CrossPromoManager: a promotion panel that shows one of the maker's other
// games at a time, the entry whose index is stored under "CrossEnable". The
// index is shared by every panel of every scene; following an entry's link
// moves it round the ring, so the next panel created shows the next game.
//
// "When created" is the first time the panel's object is active (the level
// shows its promotion block on pause, game over and level complete). Links
// open through the platform service, which checks them and never uses a
// shell.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace frontend {

class CrossPromoManager : public eng::Component {
public:
    std::vector<eng::ObjectRef> _GameDataPause;

    static void Describe(eng::TypeBuilder<CrossPromoManager>& t);

    void Awake() override;

    // Shows the stored entry; the argument is not used.
    void NextGame(int32_t unused);
    // Moves the ring on, shows the next entry, flushes, then opens `gamelink`.
    void DownloadGame(std::string gamelink);

private:
    bool StoredIndexFits() const;
};

}  // namespace frontend
