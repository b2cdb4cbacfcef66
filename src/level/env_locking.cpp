/*
 * Turns two integer preferences into two pairs of signs. Update passes each pair through ShowSigns
 * on every frame, so a preference changed while the signs are on screen takes effect at the next
 * frame without any event.
 */
#include "level/env_locking.h"

#include "platform/engine/engine.h"

namespace level {

void EnvLocking::Describe(eng::TypeBuilder<EnvLocking>& t) {
    t.field("JungleLocked", &EnvLocking::JungleLocked);
    t.field("JungleUnlocked", &EnvLocking::JungleUnlocked);
    t.field("MountLocked", &EnvLocking::MountLocked);
    t.field("MountUnlocked", &EnvLocking::MountUnlocked);
    t.field("setStringValue1", &EnvLocking::setStringValue1);
    t.field("setStringValue2", &EnvLocking::setStringValue2);
}

void EnvLocking::ShowSigns(const std::string& key, const eng::ObjectRef& locked, const eng::ObjectRef& unlocked) {
    // A key the scene left empty names no preference: the level shows
    // locked, and the scene is told once.
    if (key.empty() && !reportedMissingKey_) {
        engine().log().Warning("EnvLocking on '" + gameObject().name() +
                               "': setStringValue1 and setStringValue2 must name preference keys");
        // One flag serves both pairs: with both keys empty, the first call logs and the second
        // stays quiet.
        reportedMissingKey_ = true;
    }
    // The empty test comes first, so no preference is read under an empty name.
    const bool isUnlocked = !key.empty() && engine().prefs().GetInt(key, 0) == 1;
    if (eng::GameObject* o = locked.get()) o->SetActive(!isUnlocked);
    if (eng::GameObject* o = unlocked.get()) o->SetActive(isUnlocked);
}

void EnvLocking::Update() {
    ShowSigns(setStringValue1, JungleLocked, JungleUnlocked);
    ShowSigns(setStringValue2, MountLocked, MountUnlocked);
}

}  // namespace level
