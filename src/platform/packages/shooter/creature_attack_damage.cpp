/*
 * Decides each frame whether the creature's attack lands and, if so, takes hit points from the
 * player. The beat comes from a CreatureAttacker on the object when there is one, otherwise from
 * OwnBeat, which watches the animation. Distance and the player's state are checked after that, so
 * beat tracking goes on while the player is out of reach.
 */
#include "platform/packages/shooter/creature_attack_damage.h"

#include "platform/services/anim/animator_component.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/packages/shooter/creature_attacker.h"
#include "platform/packages/shooter/fps_player.h"

namespace shooter {

void CreatureAttackDamage::Describe(eng::TypeBuilder<CreatureAttackDamage>& t) {
    t.field("damagePerBeat", &CreatureAttackDamage::damagePerBeat);
    t.field("range", &CreatureAttackDamage::range);
    t.field("attackAnimState", &CreatureAttackDamage::attackAnimState);
    t.field("animStateParameter", &CreatureAttackDamage::animStateParameter);
    t.field("attackClip", &CreatureAttackDamage::attackClip);
    t.field("beatInterval", &CreatureAttackDamage::beatInterval);
    t.state("attacking", &CreatureAttackDamage::attacking);
    t.state("beatsLanded", &CreatureAttackDamage::beatsLanded);
    t.state("damageDealt", &CreatureAttackDamage::damageDealt);
}

// An Animator with a controller decides alone; the clip player is asked only without one. Each
// lookup tries the object itself first, then its children.
bool CreatureAttackDamage::InAttackState() const {
    const eng::AnimatorComponent* anim = animator_.Get(gameObject());
    if (!anim) anim = gameObject().GetComponentInChildren<eng::AnimatorComponent>();
    if (anim && anim->hasController()) return animState_.Get(*anim, animStateParameter) == attackAnimState;
    if (attackClip.empty()) return false;
    const eng::ClipAnimation* clips = clips_.Get(gameObject());
    if (!clips) clips = gameObject().GetComponentInChildren<eng::ClipAnimation>();
    return clips && clips->IsPlaying(attackClip);
}

bool CreatureAttackDamage::OwnBeat(float dt) {
    if (!InAttackState()) {
        sinceBeat_ = -1;
        return false;
    }
    // The timer restarts at 0 and drops any overshoot, so beats fall on whole frames: with 0.5 s
    // frames and an interval of 2.11, the next beat comes after 2.5 s. The value -1 makes the
    // first attacking frame a beat.
    if (sinceBeat_ < 0 || sinceBeat_ + dt >= beatInterval) {
        sinceBeat_ = 0;
        return true;
    }
    sinceBeat_ += dt;
    return false;
}

void CreatureAttackDamage::Update() {
    attacking = false;
    const float dt = static_cast<float>(engine().time().deltaTime);
    if (dt <= 0) return;
    bool beat = false;
    if (const CreatureAttacker* attacker = attacker_.Get(gameObject())) {
        const int32_t beats = attacker->attackBeats();
        // The first count seen is only stored, so attacks made earlier do not hurt. A count that
        // jumps by two between frames still gives a single beat.
        beat = seenBeats_ >= 0 && beats != seenBeats_;
        seenBeats_ = beats;
        if (attacker->isDown()) return;
    } else {
        beat = OwnBeat(dt);
    }
    // The player's reach first: most of a horde is out of it, and the attack
    // state is read from the animator, a block of its own per creature.
    if (!playerTagKnown_) {
        playerTag_ = engine().objects().KeyOfTag("Player");
        playerTagKnown_ = true;
    }
    eng::GameObject* target = engine().objects().FindWithTag(playerTag_);
    FpsPlayer* player = target ? player_.Get(*target) : nullptr;
    if (!player || player->dead) return;
    if (eng::Distance(target->transform().position(), transform().position()) > range) return;
    // A beat is enough by itself, even if the animation has already left the attack state by the
    // time it is reported.
    if (!beat && !InAttackState()) return;
    attacking = true;
    if (!beat) return;
    player->ApplyDamageFrom(damagePerBeat, transform().position());
    ++beatsLanded;
    damageDealt += damagePerBeat;
}

}  // namespace shooter
