// The player's character capsule: a kinematic capsule body moved by its own
// sweep-based collide-and-slide rather than by the solver, so it never sinks
// into terrain, stops dead at walls and climbs steps. One move is:
//   1. push out of anything the capsule overlaps (a kinematic body moved in);
//   2. when grounded and walking, lift by the step height (so ledges are met
//      by the capsule's side, not its rounded bottom);
//   3. slide horizontally, up to four planes: walkable faces are followed,
//      steeper ones are treated as vertical walls;
//   4. move vertically: rise (stopped by ceilings), or drop back the lift plus
//      any fall, reaching a further step height down while grounded so the
//      capsule stays on descending ground. Walkable faces ground it, and so
//      does the edge of a walkable ledge no higher than a step;
//   5. if the lifted try found no ground (the ledge was too high), redo 3 and 4
//      from the start without the lift.
// Only static and kinematic, non-trigger bodies block it; dynamic ones are
// pushed by the solver through the capsule body instead.
#include "platform/services/physics/physics_internal.h"

#include <algorithm>
#include <cmath>

namespace eng::physics {

namespace {

constexpr int kSlidePlanes = 4;
constexpr int kDepenetrationPasses = 4;

// Whether the capsule of body `self` is blocked by `other`.
bool Blocks(const PhysicsWorld::Impl& w, uint32_t self, uint32_t other) {
    if (other == self) return false;
    const BodyRecord& me = w.bodies[self];
    const BodyRecord& body = w.bodies[other];
    if (!body.isAlive || body.isTrigger || body.motion == Motion::Dynamic) return false;
    if (!(me.collidesWith & LayerBit(body.layer)) || !(body.collidesWith & LayerBit(me.layer))) return false;
    if (!w.DoLayersCollideRaw(me.layer, body.layer)) return false;
    return !w.IsIgnored(self, other);
}

struct CapsuleSweep : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld::Impl& w;
    uint32_t self;
    btVector3 direction;
    btVector3 normal;
    btVector3 point;

    CapsuleSweep(const PhysicsWorld::Impl& world, uint32_t s, const btVector3& dir)
        : w(world), self(s), direction(dir) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(w, self, w.SlotOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A face the capsule moves away from (or along) cannot stop it; such
        // hits come from surfaces it already rests against.
        if (n.dot(direction) > -1e-3f) return m_closestHitFraction;
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        normal = n.normalized();
        point = r.m_hitPointLocal;  // Bullet passes the world point in this field
        return r.m_hitFraction;
    }
};

struct Penetrations : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl& w;
    const btCollisionObject* selfObject;
    uint32_t self;
    btVector3 push{0, 0, 0};  // out of the deepest overlap
    btScalar deepest = 0;

    Penetrations(const PhysicsWorld::Impl& world, const btCollisionObject* object, uint32_t s)
        : w(world), selfObject(object), self(s) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(w, self, w.SlotOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        btScalar depth = -cp.getDistance();
        if (depth <= deepest) return 0;
        deepest = depth;
        // The normal points from the second object to the first.
        push = (a->getCollisionObject() == selfObject ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB) * depth;
        return 0;
    }
};

struct Sweep {
    bool hit = false;
    float travel = 0;  // how far the capsule may go, keeping the skin gap
    Vec3 normal;
    Vec3 point;
};

struct SupportRay : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& w;
    uint32_t self;
    btVector3 normal;

    SupportRay(const PhysicsWorld::Impl& world, uint32_t s) : w(world), self(s) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(w, self, w.SlotOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// Where one attempt at the move ended.
struct Attempt {
    Vec3 position;
    bool isGrounded = false;
    bool hitSides = false;
    bool hitAbove = false;
    Vec3 groundNormal;
};

class Mover {
public:
    Mover(PhysicsWorld::Impl& w, uint32_t slot, BodyRecord& body)
        : w_(w),
          slot_(slot),
          body_(body),
          c_(*body.character),
          shape_(static_cast<const btConvexShape*>(body.shape.get())) {}

    Sweep Cast(Vec3 from, Vec3 delta) const {
        Sweep out;
        float len = Length(delta);
        if (len < 1e-6f) return out;
        Vec3 dir = delta / len;
        float reach = len + c_.skinWidth;
        btTransform start(btQuaternion::getIdentity(), ToBullet(from));
        btTransform end(btQuaternion::getIdentity(), ToBullet(from + dir * reach));
        CapsuleSweep callback(w_, slot_, ToBullet(dir));
        w_.SweepTest(shape_, start, end, callback);
        out.travel = len;
        if (!callback.hasHit()) return out;
        out.hit = true;
        out.travel = std::clamp(static_cast<float>(callback.m_closestHitFraction) * reach - c_.skinWidth, 0.0f, len);
        out.normal = FromBullet(callback.normal);
        out.point = FromBullet(callback.point);
        return out;
    }

    Vec3 Depenetrate(Vec3 pos) {
        btRigidBody& rigid = *body_.rigid;
        for (int pass = 0; pass < kDepenetrationPasses; ++pass) {
            rigid.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(pos)));
            Penetrations callback(w_, &rigid, slot_);
            w_.ContactTest(&rigid, callback);
            if (callback.deepest <= 1e-4f) break;
            pos += FromBullet(callback.push) + FromBullet(callback.push.normalized()) * c_.skinWidth * 0.5f;
        }
        return pos;
    }

    // One try at the whole move from `start`, with or without first lifting
    // by the step height.
    Attempt Run(Vec3 start, Vec3 horizontal, float vertical, bool liftFirst, bool wasGrounded) const {
        Attempt a;
        Vec3 pos = start;
        const float supportCeiling = start.y - c_.height / 2 + c_.stepHeight + 0.01f;
        float lifted = 0;
        if (liftFirst) {
            lifted = Cast(pos, {0, c_.stepHeight, 0}).travel;
            pos.y += lifted;
        }
        a.hitSides = Slide(pos, horizontal);

        if (vertical > 0) {
            Sweep up = Cast(pos, {0, vertical, 0});
            pos.y += up.travel;
            a.hitAbove = up.hit;
            a.position = pos;
            return a;
        }
        const float drop = lifted - vertical;
        const float snap = wasGrounded ? c_.stepHeight : 0.0f;
        Sweep down = Cast(pos, {0, -(drop + snap), 0});
        if (down.hit && IsSupport(down, pos, supportCeiling, a.groundNormal)) {
            pos.y -= down.travel;
            a.isGrounded = true;
        } else {
            // Nothing to stand on in reach: fall the real distance, sliding
            // off steep faces; support met on the way still lands it.
            Vec3 fall{0, -drop, 0};
            for (int i = 0; i < kSlidePlanes; ++i) {
                float len = Length(fall);
                if (len < 1e-6f) break;
                Sweep s = Cast(pos, fall);
                pos += fall * (s.travel / len);
                if (!s.hit) break;
                if (IsSupport(s, pos, supportCeiling, a.groundNormal)) {
                    a.isGrounded = true;
                    break;
                }
                fall = fall * (1.0f - s.travel / len);
                fall -= s.normal * Dot(fall, s.normal);
            }
        }
        a.position = pos;
        return a;
    }

private:
    bool IsWalkable(Vec3 normal) const { return normal.y >= c_.minGroundNormalY; }

    // Whether a downward hit can carry the capsule: a walkable face, or the
    // edge of a walkable ledge no higher than a step (the rounded bottom meets
    // such edges with a steep normal that does not describe the ground).
    bool IsSupport(const Sweep& s, Vec3 centre, float supportCeiling, Vec3& groundNormal) const {
        if (IsWalkable(s.normal)) {
            groundNormal = s.normal;
            return true;
        }
        if (s.normal.y <= 0 || s.point.y > supportCeiling) return false;
        Vec3 outward = Normalize(Vec3{s.point.x - centre.x, 0, s.point.z - centre.z});
        if (LengthSquared(outward) < 0.5f) return false;
        Vec3 probe = s.point + outward * 0.02f + Vec3{0, 0.05f, 0};
        SupportRay ray(w_, slot_);
        w_.RayTest(ToBullet(probe), ToBullet(probe - Vec3{0, 0.1f, 0}), ray);
        if (!ray.hasHit()) return false;
        Vec3 n = Normalize(FromBullet(ray.normal));
        if (!IsWalkable(n)) return false;
        groundNormal = n;
        return true;
    }

    // Slides along up to kSlidePlanes faces; returns whether a wall stopped it.
    // Faces too steep to walk push back horizontally only, as walls.
    bool Slide(Vec3& pos, Vec3 motion) const {
        const Vec3 intent = motion;
        bool hitWall = false;
        for (int i = 0; i < kSlidePlanes; ++i) {
            float len = Length(motion);
            if (len < 1e-5f) break;
            Sweep s = Cast(pos, motion);
            pos += motion * (s.travel / len);
            if (!s.hit) break;
            motion = motion * (1.0f - s.travel / len);
            Vec3 n = s.normal;
            if (!IsWalkable(n)) {
                n = Normalize(Vec3{n.x, 0, n.z});
                hitWall = true;
                if (LengthSquared(n) < 0.5f) break;
            }
            motion -= n * Dot(motion, n);
            if (Dot(motion, intent) <= 0) break;  // do not bounce back out of corners
        }
        return hitWall;
    }

    PhysicsWorld::Impl& w_;
    uint32_t slot_;
    BodyRecord& body_;
    CharacterState& c_;
    const btConvexShape* shape_;
};

}  // namespace

BodyId PhysicsWorld::CreateCharacter(const CharacterDesc& desc) {
    if (!(desc.radius > 0) || !(desc.height > 0) || desc.layer < 0 || desc.layer >= kLayerCount) return {};
    BodyDesc body;
    body.shape = CapsuleShape{desc.radius, std::max(desc.height, 2 * desc.radius)};
    body.motion = Motion::Kinematic;
    body.position = desc.position;
    body.layer = desc.layer;
    body.collidesWith = desc.collidesWith;
    body.userData = desc.userData;
    BodyId id = CreateBody(body);
    if (!id) return id;
    auto state = std::make_unique<CharacterState>();
    state->radius = desc.radius;
    state->height = std::max(desc.height, 2 * desc.radius);
    state->stepHeight = std::max(0.0f, desc.stepHeight);
    state->minGroundNormalY = std::cos(Clamp(desc.maxSlopeDegrees, 0.0f, 89.0f) * kDeg2Rad);
    state->skinWidth = std::max(0.001f, desc.skinWidth);
    state->gravity = desc.gravity;
    impl_->bodies[id.index].character = std::move(state);
    impl_->Place(impl_->bodies[id.index]);  // a character stays in the world
    return id;
}

bool PhysicsWorld::IsCharacter(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    return body && body->character;
}

CharacterMoveResult PhysicsWorld::MoveCharacter(BodyId id, Vec3 displacement, float dt) {
    BodyRecord* body = impl_->Find(id);
    if (!body || !body->character) return {};
    CharacterState& c = *body->character;
    impl_->RefreshStaleBounds();  // the sweeps must see where creatures are now
    Mover mover(*impl_, id.index, *body);
    CharacterMoveResult result;

    const Vec3 start = mover.Depenetrate(FromBullet(body->rigid->getWorldTransform().getOrigin()));
    if (dt > 0) c.verticalVelocity += c.gravity * dt;
    const float vertical = displacement.y + c.verticalVelocity * std::max(dt, 0.0f);
    const Vec3 horizontal{displacement.x, 0, displacement.z};
    const bool wasGrounded = c.isGrounded;

    // Try stepping up first; if that leaves the capsule without support (a
    // ledge too high, or its edge out of reach) walk on the level instead.
    const bool tryStep = wasGrounded && vertical <= 0 && c.stepHeight > 0 && LengthSquared(horizontal) > 1e-12f;
    Attempt a = mover.Run(start, horizontal, vertical, tryStep, wasGrounded);
    if (tryStep && !a.isGrounded) a = mover.Run(start, horizontal, vertical, false, wasGrounded);

    if (a.hitAbove) c.verticalVelocity = std::min(c.verticalVelocity, 0.0f);
    if (a.isGrounded && c.verticalVelocity < 0) c.verticalVelocity = 0;
    const bool grounded = a.isGrounded;
    const Vec3 pos = a.position;
    c.groundNormal = a.groundNormal;
    result.hitSides = a.hitSides;
    result.hitAbove = a.hitAbove;
    c.isGrounded = grounded;
    body->rigid->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(pos)));
    impl_->world.updateSingleAabb(body->rigid.get());
    result.position = pos;
    result.isGrounded = grounded;
    result.groundNormal = grounded ? c.groundNormal : Vec3{};
    return result;
}

void PhysicsWorld::SetCharacterPosition(BodyId id, Vec3 position) {
    BodyRecord* body = impl_->Find(id);
    if (!body || !body->character) return;
    btTransform t(btQuaternion::getIdentity(), ToBullet(position));
    body->rigid->setWorldTransform(t);
    // A teleport, not a motion: no push velocity for the solver.
    body->rigid->setInterpolationWorldTransform(t);
    body->character->isGrounded = false;
    impl_->world.updateSingleAabb(body->rigid.get());
}

Vec3 PhysicsWorld::GetCharacterPosition(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    return body ? FromBullet(body->rigid->getWorldTransform().getOrigin()) : Vec3{};
}

void PhysicsWorld::SetCharacterVerticalVelocity(BodyId id, float unitsPerSecond) {
    BodyRecord* body = impl_->Find(id);
    if (body && body->character) body->character->verticalVelocity = unitsPerSecond;
}

float PhysicsWorld::GetCharacterVerticalVelocity(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    return (body && body->character) ? body->character->verticalVelocity : 0.0f;
}

bool PhysicsWorld::IsCharacterGrounded(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    return body && body->character && body->character->isGrounded;
}

}  // namespace eng::physics
