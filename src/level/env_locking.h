// EnvLocking: the locked and unlocked signs of two levels on the level
// select, reasserted every frame from two integer preferences whose names
// the scene sets: exactly 1 shows a level unlocked, anything else (an absent
// key reads 0) locked.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace level {

class EnvLocking : public eng::Component {
public:
    eng::ObjectRef JungleLocked;
    eng::ObjectRef JungleUnlocked;
    eng::ObjectRef MountLocked;
    eng::ObjectRef MountUnlocked;
    std::string setStringValue1;
    std::string setStringValue2;

    static void Describe(eng::TypeBuilder<EnvLocking>& t);
    void Update() override;

private:
    void ShowSigns(const std::string& key, const eng::ObjectRef& locked, const eng::ObjectRef& unlocked);
    bool reportedMissingKey_ = false;
};

}  // namespace level
