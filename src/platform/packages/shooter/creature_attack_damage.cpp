#include "platform/packages/shooter/creature_attack_damage.h"

#include "platform/services/anim/animator_component.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/packages/shooter/fps_player.h"

namespace shooter {

void CreatureAttackDamage::Describe(eng::TypeBuilder<CreatureAttackDamage>& t) {
    t.field("damagePerSecond", &CreatureAttackDamage::damagePerSecond);
    t.field("range", &CreatureAttackDamage::range);
    t.field("attackAnimState", &CreatureAttackDamage::attackAnimState);
    t.field("animStateParameter", &CreatureAttackDamage::animStateParameter);
    t.field("attackClip", &CreatureAttackDamage::attackClip);
    t.state("attacking", &CreatureAttackDamage::attacking);
    t.state("damageDealt", &CreatureAttackDamage::damageDealt);
}

bool CreatureAttackDamage::IsAttacking() const {
    const eng::AnimatorComponent* anim = GetComponent<eng::AnimatorComponent>();
    if (!anim) anim = gameObject().GetComponentInChildren<eng::AnimatorComponent>();
    if (anim && anim->hasController()) return anim->GetInteger(animStateParameter) == attackAnimState;
    if (attackClip.empty()) return false;
    const eng::ClipAnimation* clips = GetComponent<eng::ClipAnimation>();
    if (!clips) clips = gameObject().GetComponentInChildren<eng::ClipAnimation>();
    return clips && clips->IsPlaying(attackClip);
}

void CreatureAttackDamage::Update() {
    attacking = false;
    const float dt = static_cast<float>(engine().time().deltaTime);
    if (dt <= 0) return;
    if (!IsAttacking()) return;
    eng::GameObject* target = engine().FindWithTag("Player");
    FpsPlayer* player = target ? target->GetComponent<FpsPlayer>() : nullptr;
    if (!player || player->dead) return;
    if (eng::Distance(target->transform().position(), transform().position()) > range) return;
    attacking = true;
    const float amount = damagePerSecond * dt;
    player->ApplyDamage(amount);
    damageDealt += amount;
}

}  // namespace shooter
