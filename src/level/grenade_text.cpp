#include "level/grenade_text.h"

#include <charconv>

namespace level {

void GrenadeText::Describe(eng::TypeBuilder<GrenadeText>& t) {
    t.field("grenade", &GrenadeText::grenade);
    t.field("grenadeText", &GrenadeText::grenadeText);
}

void GrenadeText::Update() {
    eng::Text* text = grenade.get();
    const shooter::GrenadeWeapon* weapon = grenadeText.get();
    if (!text || !weapon) return;
    // Written in place: the count fits the text's own buffer, so the frame
    // does not allocate.
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, weapon->ammo).ptr;
    text->text.assign(digits, end);
}

}  // namespace level
