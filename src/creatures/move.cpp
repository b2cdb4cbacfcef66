/*
 * Turns the keyboard axes into movement and switches three movement flags together, so that one is
 * set and the other two cleared. Start publishes the object's animator in class-wide statics,
 * along with the engine's id and a count of started components. Update and AnimationFinished reach
 * it through SharedAnimator, which gives null under another engine, and OnDestroy lets it go.
 * Without an animator the object still moves; just the flags are skipped.
 */
#include "creatures/move.h"

#include "platform/engine/engine.h"

namespace creatures {

eng::Ref<eng::AnimatorComponent> Move::anim;
uint64_t Move::animEngine_ = 0;
int Move::startedInEngine_ = 0;

namespace {

const std::string kIsIdle = "IsIdle";
const std::string kIsWalking = "IsWalking";
const std::string kIsRunning = "IsRunning";
const std::string kMoveIsAttacking = "IsAttacking";
const std::string kMoveIsHurting = "IsHurting";
const std::string kMoveIsDying = "IsDying";

}  // namespace

void Move::Describe(eng::TypeBuilder<Move>& t) {
    t.shared("anim", &Move::anim);
    t.field("speed", &Move::speed);
    t.field("rotationSpeed", &Move::rotationSpeed);
    t.field("runSpeed", &Move::runSpeed);
    t.field("walkSpeed", &Move::walkSpeed);
    t.op("AnimationFinished", &Move::AnimationFinished);
}

eng::AnimatorComponent* Move::SharedAnimator(const eng::Engine& engine) {
    return animEngine_ == engine.instanceId() ? anim.get() : nullptr;
}

void Move::Start() {
    // A new engine id restarts the count, so components left from the previous engine no longer
    // weigh in; their OnDestroy returns early on the id mismatch.
    if (animEngine_ != engine().instanceId()) {
        animEngine_ = engine().instanceId();
        startedInEngine_ = 0;
    }
    ++startedInEngine_;
    counted_ = true;
    anim = eng::Ref<eng::AnimatorComponent>(GetComponent<eng::AnimatorComponent>());
}

void Move::OnDestroy() {
    // A component destroyed before its Start was never counted and must not lower the count for
    // the others.
    if (!counted_ || animEngine_ != engine().instanceId()) return;
    counted_ = false;
    if (--startedInEngine_ <= 0) {
        anim = eng::Ref<eng::AnimatorComponent>();
        animEngine_ = 0;
    }
}

void Move::Update() {
    eng::AnimatorComponent* a = SharedAnimator(engine());
    const float dt = static_cast<float>(engine().time().deltaTime);
    // Stays true while an action flag is set, so the branches below then write idle, or nothing
    // with Shift held.
    bool stopped = true;
    const bool acting = a && (a->GetBool(kMoveIsAttacking) || a->GetBool(kMoveIsHurting) || a->GetBool(kMoveIsDying));
    if (!acting) {
        const eng::Input& in = engine().input();
        const float v = in.GetAxis("Vertical");
        const float h = in.GetAxis("Horizontal");
        // At speed 2 with the axis at 1, a frame of 0.02 s steps 0.04 units; a negative axis steps
        // backwards.
        const float step = v * speed * dt;
        transform().Translate({0, 0, step}, eng::Space::Self);
        transform().Rotate(eng::Vec3::Up(), h * rotationSpeed * dt, eng::Space::Self);
        stopped = step == 0;
    }
    // The new speed counts from the next frame's step.
    if (engine().input().GetKey("Left Shift")) {
        if (stopped) return;  // running on the spot changes no flag
        if (a) {
            a->SetBool(kIsRunning, true);
            a->SetBool(kIsWalking, false);
            a->SetBool(kIsIdle, false);
        }
        speed = runSpeed;
    } else if (stopped) {
        if (a) {
            a->SetBool(kIsIdle, true);
            a->SetBool(kIsWalking, false);
            a->SetBool(kIsRunning, false);
        }
    } else {
        if (a) {
            a->SetBool(kIsWalking, true);
            a->SetBool(kIsRunning, false);
            a->SetBool(kIsIdle, false);
        }
        speed = walkSpeed;
    }
}

void Move::AnimationFinished() {
    eng::AnimatorComponent* a = SharedAnimator(engine());
    if (!a) return;
    // IsDying is left set, so Update keeps a dying creature still.
    if (a->GetBool(kMoveIsAttacking)) a->SetBool(kMoveIsAttacking, false);
    if (a->GetBool(kMoveIsHurting)) a->SetBool(kMoveIsHurting, false);
}

}  // namespace creatures
