#include "level/ads_hook.h"

#include <vector>

namespace level {

AdsHook* FindAdsHook(eng::Engine& engine) {
    std::vector<eng::Component*> found;
    for (eng::GameObject* root : engine.Roots()) {
        found.clear();
        root->GetComponentsInChildren(found);
        for (eng::Component* c : found)
            if (c->enabled())
                if (auto* hook = dynamic_cast<AdsHook*>(c)) return hook;
    }
    return nullptr;
}

}  // namespace level
