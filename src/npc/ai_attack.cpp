// AI: engaging a target (chase, stop, turn, fire, give up), the shot cycle,
// turning about the vertical axis, taunt and alert lines, and the model's
// own yaw for standing and stepping.
#include <algorithm>

#include "npc/ai.h"

namespace npc {

// Stamps lastTauntTime for alert lines as well as taunts, so an alert also holds back the next
// taunt by tauntDelay. Without a source or lines it returns early and leaves the stamp alone.
void AI::ShoutLine(const std::vector<eng::AudioClipRef>& lines, float volume) {
    eng::AudioSource* fx = vocalFx.get();
    if (!fx || lines.empty()) return;
    eng::Random& rng = engine().random();
    fx->volume = volume;
    fx->pitch = rng.Range(0.94f, 1.0f);
    fx->spatialBlend = 1;
    fx->clip = lines[static_cast<size_t>(rng.Range(0, static_cast<int>(lines.size())))];
    fx->PlayOneShot(fx->clip);
    lastTauntTime = Now();
}

// StandWatch and Patrol wait for this routine, so each co_return hands control back to them. A
// hunter skips the range and timeout exits and leaves only when the target reference is empty.
eng::Routine AI::AttackTarget() {
    eng::Random& rng = engine().random();
    for (;;) {
        if (engine().time().timeSinceLevelLoad() < 1) co_await eng::WaitSeconds{1};

        const AI* other = TargetAIComponent.get();
        // A target whose AI is disabled counts as lost, except for a hunter. The heard flags must
        // be cleared here, because the callers would otherwise engage again on their next pass
        // with nothing to engage.
        if (!target || (other && !other->enabled() && !huntPlayer)) {
            damaged = false;
            heardPlayer = false;
            heardTarget = false;
            timeout = 0;
            TargetAIComponent = nullptr;
            co_return;
        }

        float now = Now();
        // The chance is rolled anew in each pass once tauntDelay is over, so it sets how soon a
        // taunt comes rather than whether it comes. If there are alert lines, one has to be played
        // first.
        if (lastTauntTime + tauntDelay < now && rng.Value() < tauntChance && (alertTaunt || alertSnds.empty()) &&
            !tauntSnds.empty())
            ShoutLine(tauntSnds, tauntVol);
        if (!alertTaunt && !alertSnds.empty()) {
            ShoutLine(alertSnds, alertVol);
            alertTaunt = true;
        }

        // Measured once for the whole pass, also if the target changes in it.
        const float d = eng::Distance(transform().position(), target->transform().position());

        if (huntPlayer) {
            InitializeAnim();
            SetTargetToPlayer();
            speedAmt = runSpeed;
            if (eng::GameObject* p = playerObj.get()) TravelToPoint(p->transform().position());
        } else {
            if (heardPlayer && (TargetIsPlayer() || TargetIsLeanPoint())) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget(transform().position());
            }
            if (heardTarget) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget(transform().position());
            }
            // This loop does not itself recompute attackRangeAmt, which the callers set through
            // AlertnessStep before engaging. A heard flag may stay set here; the next entry then
            // clears it at the exit for a missing target.
            if (d > attackRangeAmt) {
                target = nullptr;
                speedAmt = walkSpeed;
                co_return;
            }
        }

        eng::GameObject* lean = LeanPoint();
        lastVisibleTargetPosition = pursueTarget && lean ? lean->transform().position() : TargetAimPoint();

        CanSeeTarget();
        now = Now();
        bool shot = false;
        if (targetVisible) {
            // Each sighting renews six seconds of pursuit: a target last seen at 10 s is given up
            // in the first pass at or after 16 s.
            timeout = now + 6;
            if (d > shootRange) {
                if (!huntPlayer) SearchTarget(transform().position());
            } else {
                // The turn runs beside this loop for up to 2 s, and the turning flag keeps a later
                // pass from starting a second one.
                if (!turning) StartRoutine(RotateTowards(lastVisibleTargetPosition, 20, 2, true));
                speedAmt = 0;
                SetSpeed(0);
                if (eng::NavAgent* a = agent.get()) a->SetSpeed(0);
            }
            InitializeAnim();
            // The zero above has already reached the animation and the agent. The field returns to
            // run speed because TravelToPoint reads it for the next order.
            speedAmt = runSpeed;

            const eng::Vec3 eye = transform().position() + transform().up() * eyeHeight;
            eng::Vec3 toAim = lastVisibleTargetPosition - eye;
            // Height is dropped so that a target above or below can still come within shootAngle;
            // RotateTowards turns the body by yaw only and could never close a vertical gap.
            toAim.y = 0;
            const float a = eng::AngleBetween(transform().forward(), toAim);
            if (d < shootRange && a < shootAngle) {
                if (attackFinished) {
                    // The pass stands still until the shot cycle ends, after which `now` is out of
                    // date; `shot` therefore skips the give-up test below.
                    co_await eng::WaitRoutine{StartRoutine(Shoot())};
                    shot = true;
                } else {
                    speedAmt = 0;
                    SetSpeed(0);
                    if (eng::NavAgent* ag = agent.get()) ag->Stop();
                }
            }
        }
        if (!shot && !targetVisible && !huntPlayer && attackFinished) {
            if (timeout <= now) {
                heardPlayer = false;
                heardTarget = false;
                // Lets the alert line sound again at the next engagement.
                alertTaunt = false;
                speedAmt = 0;
                SetSpeed(0);
                if (eng::NavAgent* ag = agent.get()) ag->Stop();
                target = nullptr;
                co_return;
            }
            InitializeAnim();
            speedAmt = runSpeed;
            SetSpeed(runSpeed);
            SearchTarget(transform().position());
        }

        if (animInit) co_await eng::NextFrame{};
        else co_await eng::WaitSeconds{kPass};
    }
}

// While attackFinished is false, TravelToPoint refuses orders and AttackTarget starts no further
// shot.
eng::Routine AI::Shoot() {
    speedAmt = 0;
    attackFinished = false;
    // Must follow the clearing of attackFinished, or SetSpeed could set animation state 0 just
    // before the attack state.
    SetSpeed(0);
    if (eng::NavAgent* a = agent.get()) a->Stop();
    SetAnimState(3);
    if (eng::AnimatorComponent* anim = animationController.get()) anim->SetTrigger("Attack");
    co_await eng::WaitSeconds{delayShootTime};

    if (shooter::NpcAttack* weapon = attackComponent.get()) weapon->Fire();
    if (cancelAttackTaunt)
        if (eng::AudioSource* fx = vocalFx.get()) fx->Stop();
    // Lies 2 s ahead on purpose: until then StandWatch and Patrol give no travel orders.
    attackTime = Now() + 2;
    // With the default delays of 0.35 s and a shotDuration of 0, this wait is 0.35 to 1.1 s and
    // the whole cycle 0.7 to 1.45 s.
    co_await eng::WaitSeconds{delayShootTime + engine().random().Range(shotDuration, shotDuration + 0.75f)};

    attackFinished = true;
    SetAnimState(0);
}

eng::Routine AI::RotateTowards(eng::Vec3 position, float rotationSpeed, float turnTimer, bool attacking) {
    const float start = Now();
    SetSpeed(0);
    if (eng::NavAgent* a = agent.get()) a->Stop();
    while (Now() < start + turnTimer && !cancelRotate) {
        turning = true;
        eng::Vec3 aim;
        if (pursueTarget) {
            if (eng::GameObject* lean = LeanPoint()) position = lean->transform().position();
            aim = lastVisibleTargetPosition;
        } else {
            const AI* other = TargetAIComponent.get();
            // An attacking turn tracks the live target frame by frame; other turns keep to the
            // position passed in.
            if (target && attacking && (TargetIsPlayer() || (other && other->enabled()))) aim = TargetAimPoint();
            else aim = position;
            lastVisibleTargetPosition = aim;
        }
        const eng::Vec3 v = aim - transform().position();
        if (v.x == 0 || v.z == 0) break;  // an aim on a world axis ends the turn
        // The share of the remaining angle covered in this frame: speed 20 at 0.02 s gives 0.4,
        // and frames of 0.05 s or longer finish the turn at once.
        const float t = std::min(1.0f, rotationSpeed * static_cast<float>(engine().time().deltaTime));
        const eng::Quat toward = eng::Quat::LookRotation(eng::Vec3{v.x, 0, v.z});
        const eng::Vec3 e = eng::Slerp(transform().rotation(), toward, t).EulerAngles();
        transform().SetRotation(eng::Quat::Euler(0, e.y, 0));
        co_await eng::NextFrame{};
    }
    cancelRotate = false;
    turning = false;
}

// Turns the model relative to the body, at 180 degrees per second, so a change of 90 takes half a
// second. SetSpeed chooses the goal through stepInterval, which is positive only while stepping.
eng::Routine AI::UpdateModelYaw() {
    for (;;) {
        const float goal = stepInterval > 0 ? movingYaw : idleYaw;
        yawAmt = eng::MoveTowards(yawAmt, goal, 180 * static_cast<float>(engine().time().deltaTime));
        if (eng::GameObject* model = objectWithAnims.get())
            model->transform().SetLocalRotation(eng::Quat::Euler(0, yawAmt, 0));
        co_await eng::NextFrame{};
    }
}

}  // namespace npc
