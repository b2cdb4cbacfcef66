/*
 * Turns the sampled controls into one capsule move per frame and works out from the result whether
 * the player stands, falls or swims. Water and stance are settled before the move because they
 * pick the speed cap and the capsule shape; grounding is settled after it because it is read from
 * the collision flags. The grounded flag a frame starts with is therefore the previous move's
 * result. Camera height and lean come last and use the new state.
 */
#include "platform/packages/shooter/fps_movement.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/water.h"
#include "platform/packages/shooter/fps_input.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/view_ray.h"
#include "platform/packages/shooter/water_zone.h"

namespace shooter {

namespace {
// A grounded capsule is pushed down this fast so it keeps touching slopes
// it walks down instead of skipping over them.
constexpr float kGroundStickSpeed = 2;
// Leaving the water needs this much less depth than entering it, so a
// swimmer floating at the surface does not flicker in and out.
constexpr float kSwimHysteresis = 0.1f;
// Moves smaller than this from where the last Move left the object are not
// teleports (rounding in the physics round trip).
constexpr float kTeleportEpsilon = 1e-3f;
}  // namespace

void FpsMovement::Describe(eng::TypeBuilder<FpsMovement>& t) {
    t.field("walkSpeed", &FpsMovement::walkSpeed);
    t.field("sprintSpeed", &FpsMovement::sprintSpeed);
    t.field("crouchSpeed", &FpsMovement::crouchSpeed);
    t.field("proneSpeed", &FpsMovement::proneSpeed);
    t.field("swimSpeed", &FpsMovement::swimSpeed);
    t.field("backwardFactor", &FpsMovement::backwardFactor);
    t.field("groundAcceleration", &FpsMovement::groundAcceleration);
    t.field("airAcceleration", &FpsMovement::airAcceleration);
    t.field("gravity", &FpsMovement::gravity);
    t.field("jumpHeight", &FpsMovement::jumpHeight);
    t.field("maxFallSpeed", &FpsMovement::maxFallSpeed);
    t.field("standHeight", &FpsMovement::standHeight);
    t.field("crouchHeight", &FpsMovement::crouchHeight);
    t.field("proneHeight", &FpsMovement::proneHeight);
    t.field("standCameraHeight", &FpsMovement::standCameraHeight);
    t.field("crouchCameraHeight", &FpsMovement::crouchCameraHeight);
    t.field("proneCameraHeight", &FpsMovement::proneCameraHeight);
    t.field("swimCameraHeight", &FpsMovement::swimCameraHeight);
    t.field("cameraDampTime", &FpsMovement::cameraDampTime);
    t.field("leanDistance", &FpsMovement::leanDistance);
    t.field("leanSpeed", &FpsMovement::leanSpeed);
    t.field("swimDepth", &FpsMovement::swimDepth);
    t.field("mainObj", &FpsMovement::mainObj);
    t.field("leanPoint", &FpsMovement::leanPoint);
    t.field("leanCollider", &FpsMovement::leanCollider);
    t.state("bodyCapsule", &FpsMovement::bodyCapsule);
    t.state("capsuleHeight", &FpsMovement::capsuleHeight);
    t.state("cameraHeight", &FpsMovement::cameraHeight);
    t.state("leanAmt", &FpsMovement::leanAmt);
    t.state("leanPos", &FpsMovement::leanPos);
    t.state("strafeInput", &FpsMovement::strafeInput);
    t.state("forwardInput", &FpsMovement::forwardInput);
    t.state("fallingDistance", &FpsMovement::fallingDistance);
    t.state("grounded", &FpsMovement::grounded);
    t.state("jumping", &FpsMovement::jumping);
    t.state("moving", &FpsMovement::moving);
    t.state("crouched", &FpsMovement::crouched);
    t.state("prone", &FpsMovement::prone);
    t.state("swimming", &FpsMovement::swimming);
    t.state("sprinting", &FpsMovement::sprinting);
    t.state("dropTime", &FpsMovement::dropTime);
    t.state("landTime", &FpsMovement::landTime);
    t.state("velocity", &FpsMovement::velocity);
    t.state("verticalSpeed", &FpsMovement::verticalSpeed);
    t.state("speed", &FpsMovement::speed);
}

void FpsMovement::Start() {
    if (!mainObj) mainObj = &gameObject();
    bodyCapsule = GetComponent<eng::CharacterController>();
    input_ = GetComponent<FpsInput>();
    player_ = GetComponent<FpsPlayer>();
    if (!leanPoint)
        if (eng::Transform* t = transform().Find("LeanPoint")) leanPoint = &t->gameObject();
    if (!leanCollider && leanPoint) leanCollider = leanPoint->GetComponent<eng::SphereCollider>();
    // The lean point rides inside the player's own capsule; it must not push it.
    if (eng::CharacterController* cc = bodyCapsule.get())
        if (eng::SphereCollider* lean = leanCollider.get()) eng::Physics::IgnoreCollision(*cc, *lean);
    if (eng::CharacterController* cc = bodyCapsule.get()) ApplyStance(*cc);
    cameraHeight = standCameraHeight;
    dropTime = static_cast<float>(engine().time().time);
    lastPosition_ = transform().position();
    airTop_ = lastPosition_.y;
    placed_ = true;
}

void FpsMovement::Update() {
    const float dt = static_cast<float>(engine().time().deltaTime);
    eng::CharacterController* cc = bodyCapsule.get();
    // A frame without elapsed time changes nothing, lastPosition_ included, so a placement made
    // during a pause is still noticed on the next running frame.
    if (dt <= 0 || !cc) return;
    const float now = static_cast<float>(engine().time().time);
    eng::Transform& tr = transform();
    eng::Vec3 pos = tr.position();

    // Placed from outside since the last frame: start over from there.
    if (placed_ && eng::Distance(pos, lastPosition_) > kTeleportEpsilon) {
        verticalSpeed = 0;
        horizontalVelocity_ = {};
        jumping = false;
        fallingDistance = 0;
        airTop_ = pos.y;
        dropTime = now;
    }

    const FpsPlayer* player = player_.get();
    const bool alive = !player || !player->dead;
    // Stays at its zero defaults when the player is dead or has no input component, so a dead
    // player still slows down, falls and lands through the same code.
    FpsInput::State s;
    if (FpsInput* in = input_.get(); in && alive) s = in->Sample();
    strafeInput = s.moveX;
    forwardInput = s.moveY;

    // ---- Water
    const std::optional<float> surface = WaterSurfaceAt(pos);
    // Without water the depth is -1, which passes neither threshold below at the default
    // swimDepth. With 1.1, swimming begins above a depth of 1.1 and ends at 1.0 or less.
    const float depth = surface ? *surface - pos.y : -1.0f;
    swimming = swimming ? depth > swimDepth - kSwimHysteresis : depth > swimDepth;

    // ---- Stance
    bool jumpWanted = s.jumpPressed;
    if (swimming) {
        crouched = prone = false;
    } else if (grounded) {
        // The headroom tests measure from the capsule as the previous ApplyStance left it. Getting
        // up from prone tries standing, then crouching, and stays prone when neither fits.
        if (s.pronePressed) {
            if (!prone) {
                prone = true;
                crouched = false;
            } else if (HasHeadroom(standHeight)) {
                prone = false;
            } else if (HasHeadroom(crouchHeight)) {
                prone = false;
                crouched = true;
            }
        }
        if (s.crouchPressed) {
            if (prone) {
                if (HasHeadroom(crouchHeight)) prone = false, crouched = true;
            } else if (crouched) {
                if (HasHeadroom(standHeight)) crouched = false;
            } else {
                crouched = true;
            }
        }
        // Jump from a low stance stands up instead.
        if (jumpWanted && (crouched || prone)) {
            if (HasHeadroom(standHeight)) crouched = prone = false;
            // The press is used up even when there is no room to stand, so no jump starts from a
            // low stance.
            jumpWanted = false;
        }
    }
    ApplyStance(*cc);

    // ---- Horizontal velocity
    const bool zoomed = player && player->zoomed;
    // Zoom blocks the sprint here while FpsPlayer refuses zoom during a sprint, so whichever began
    // first holds until it ends.
    const bool wantsSprint = s.sprintHeld && forwardInput > 0.1f && !crouched && !prone && !swimming && !zoomed;
    speed = prone ? proneSpeed : crouched ? crouchSpeed : swimming ? swimSpeed : wantsSprint ? sprintSpeed : walkSpeed;
    eng::Vec3 fwd = tr.forward();
    fwd.y = 0;
    fwd = eng::Normalize(fwd);
    const eng::Vec3 right = eng::Cross(eng::Vec3::Up(), fwd);  // left-handed: up x forward = right
    eng::Vec3 wish = right * strafeInput + fwd * forwardInput;
    // Only a wish longer than 1 is cut: full forward plus full strafe has length 1.41 and becomes
    // 1, while a half-pushed stick keeps its half speed.
    if (eng::LengthSquared(wish) > 1) wish = eng::Normalize(wish);
    const float scale = forwardInput < 0 ? backwardFactor : 1.0f;
    const eng::Vec3 wishVelocity = wish * (speed * scale);
    // With the defaults, reaching 4 units/s from rest takes 0.1 s on the ground and about 0.67 s
    // in the air, so a jump can be steered only a little.
    const float accel = (grounded || swimming) ? groundAcceleration : airAcceleration;
    horizontalVelocity_ = eng::MoveTowards(horizontalVelocity_, wishVelocity, accel * dt);

    // ---- Vertical velocity; the move uses the average over the frame so a
    // jump reaches jumpHeight whatever the frame rate.
    float vStart = verticalSpeed;
    float vEnd = verticalSpeed;
    if (swimming) {
        jumping = false;
        // The feet height at which the depth equals swimDepth. The pull towards it is 3 units/s
        // for each unit of distance, up to swimSpeed: 0.5 below it gives 1.5 units/s upwards.
        const float floatY = *surface - swimDepth;
        vStart = vEnd = s.crouchHeld ? -swimSpeed * 0.6f : eng::Clamp((floatY - pos.y) * 3, -swimSpeed, swimSpeed);
    } else {
        if (grounded && jumpWanted && alive) {
            // The take-off speed whose rise under gravity ends at jumpHeight: the defaults give
            // sqrt(2 * 20 * 1.2), about 6.93 units/s. Clearing grounded below lets gravity act in
            // this same frame.
            vStart = std::sqrt(2 * gravity * jumpHeight);
            jumping = true;
            grounded = false;
            airTop_ = pos.y;
        }
        if (!grounded) vEnd = std::max(vStart - gravity * dt, -maxFallSpeed);
    }
    verticalSpeed = vEnd;
    // The push towards the ground goes only into the move, not into verticalSpeed, so stepping off
    // a ledge starts a fall from rest. With a dt of 0.02 the first frame of a default jump moves
    // at (6.93 + 6.53) / 2 = 6.73 units/s.
    const float vMove = (grounded && !swimming) ? -kGroundStickSpeed : 0.5f * (vStart + vEnd);

    const eng::CollisionFlags flags = cc->Move((horizontalVelocity_ + eng::Vec3::Up() * vMove) * dt);
    pos = tr.position();
    lastPosition_ = pos;
    velocity = cc->velocity();
    // A ceiling ends the rise at once; otherwise the player would hang there until gravity had
    // used up the remaining speed.
    if (eng::HasFlag(flags, eng::CollisionFlags::Above) && verticalSpeed > 0) verticalSpeed = 0;
    if (eng::HasFlag(flags, eng::CollisionFlags::Sides)) {
        // Keep only what the wall let through, so sliding along it does not
        // build up speed into it.
        horizontalVelocity_ = {velocity.x, 0, velocity.z};
    }

    // ---- Ground, falls and landings
    const bool onGround = eng::HasFlag(flags, eng::CollisionFlags::Below) && verticalSpeed <= 0;
    if (swimming) {
        grounded = false;
        fallingDistance = 0;
        airTop_ = pos.y;
    } else if (onGround) {
        if (!grounded) landTime = now;
        grounded = true;
        jumping = false;
        verticalSpeed = 0;
        // Cleared in the landing frame itself, so the height of a fall can be read only while the
        // player is still airborne.
        fallingDistance = 0;
        airTop_ = pos.y;
    } else {
        if (grounded) {
            // Walked off a ledge: the fall starts here.
            airTop_ = pos.y;
            verticalSpeed = std::min(verticalSpeed, 0.0f);
        }
        grounded = false;
        // Measured from the highest point, not from take-off: a jump that peaks 1.2 up and comes
        // down 1 unit below its start falls 2.2.
        airTop_ = std::max(airTop_, pos.y);
        fallingDistance = airTop_ - pos.y;
    }

    // Uses the achieved velocity, so running straight against a wall counts neither as moving nor
    // as sprinting.
    const float horizontalSpeed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    moving = horizontalSpeed > 0.5f;
    sprinting = wantsSprint && moving;

    cameraHeight = swimming   ? swimCameraHeight
                   : prone    ? proneCameraHeight
                   : crouched ? crouchCameraHeight
                              : standCameraHeight;
    float lean = 0;
    if (FpsInput* in = input_.get(); in && alive && !sprinting && !swimming && !prone) lean = in->leanInput();
    UpdateLean(lean, dt);
}

void FpsMovement::ApplyStance(eng::CharacterController& cc) {
    const float h = prone ? proneHeight : crouched ? crouchHeight : standHeight;
    if (cc.height != h) {
        cc.height = h;
        // The centre sits at half the real height, so the capsule's bottom stays at the feet in
        // each stance: a height of 1.2 gives 0.6. A capsule cannot be shorter than its diameter,
        // hence the max.
        cc.center = {0, std::max(h, 2 * cc.radius) * 0.5f, 0};
        // The physics service would notice the new shape only at its next
        // step; until then the old capsule, placed by the new centre, would
        // poke into the ground and hop the player up. Rebuild it now.
        if (cc.isInWorld()) {
            cc.SetEnabled(false);
            cc.SetEnabled(true);
            if (eng::SphereCollider* lean = leanCollider.get()) eng::Physics::IgnoreCollision(cc, *lean);
        }
    }
    capsuleHeight = std::max(cc.height, 2 * cc.radius);
}

bool FpsMovement::HasHeadroom(float height) const {
    if (height <= capsuleHeight) return true;
    // The ray starts 0.05 below the capsule's top, so a ceiling touching the head is still in
    // front of it, and ends exactly at the wanted height: from 0.8 to 1.8 it starts at 0.75 and
    // runs 1.05.
    const eng::Vec3 origin = transform().position() + eng::Vec3::Up() * (capsuleHeight - 0.05f);
    return !RaycastIgnoring(engine(), origin, eng::Vec3::Up(), height - capsuleHeight + 0.05f, &gameObject());
}

void FpsMovement::UpdateLean(float input, float dt) {
    leanAmt = eng::MoveTowards(leanAmt, eng::Clamp(input, -1.0f, 1.0f), leanSpeed * dt);
    float shift = leanAmt * leanDistance;
    if (shift != 0) {
        // A wall beside the head limits the lean, so the view never pokes through it.
        const eng::Transform& tr = transform();
        const eng::Vec3 head = tr.position() + eng::Vec3::Up() * cameraHeight;
        const eng::Vec3 side = tr.right() * (shift > 0 ? 1.0f : -1.0f);
        if (auto hit = RaycastIgnoring(engine(), head, side, std::abs(shift) + 0.2f, &gameObject())) {
            // Keeps 0.2 between the head and the wall: a hit at 0.4 cuts the default full lean of
            // 0.45 to 0.2, and a wall nearer than 0.2 allows none. leanAmt is not cut, so the view
            // moves out again once the wall ends.
            const float room = std::max(0.0f, hit->distance - 0.2f);
            shift = shift > 0 ? std::min(shift, room) : std::max(shift, -room);
        }
    }
    leanPos = shift;
    if (eng::GameObject* lp = leanPoint.get()) lp->transform().SetLocalPosition({leanPos, cameraHeight, 0});
}

// Where waters overlap, the highest surface wins, so the depth is measured from the topmost one.
std::optional<float> FpsMovement::WaterSurfaceAt(eng::Vec3 feet) const {
    std::optional<float> best;
    auto consider = [&](float level) {
        if (!best || level > *best) best = level;
    };
    // Walked in place every frame: no list is built, so nothing is allocated.
    if (const eng::TypeInfo* kind = eng::KindInfo<WaterZone>::info)
        engine().objects().ForEachComponent(*kind, [&](eng::Component* c) {
            if (auto level = static_cast<const WaterZone*>(c)->SurfaceAbove(feet)) consider(*level);
        });
    if (const eng::TypeInfo* kind = eng::KindInfo<eng::Water>::info)
        engine().objects().ForEachComponent(*kind, [&](eng::Component* c) {
            const auto* water = static_cast<const eng::Water*>(c);
            const eng::Vec3 p = water->transform().position();
            // The plane is centred on its object, with size.x along world x and size.y along world
            // z. Feet above its level count as outside the water.
            if (std::abs(feet.x - p.x) <= water->size.x * 0.5f && std::abs(feet.z - p.z) <= water->size.y * 0.5f &&
                feet.y <= water->level())
                consider(water->level());
        });
    return best;
}

}  // namespace shooter
