// The world, body lifetime and body properties. Pair filtering and the
// notifications are in physics_contacts.cpp, queries in physics_world_queries.cpp,
// the character capsule in character_capsule.cpp.
#include "platform/services/physics/physics_internal.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace eng::physics {

namespace {

btTransform ToBulletTransform(Vec3 position, Quat rotation) {
    return btTransform(ToBullet(rotation), ToBullet(position));
}

bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Builds the Bullet shape for `desc` into `body`, with the data it points into.
void BuildShape(const Shape& shape, BodyRecord& body) {
    std::visit(
        [&body](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, BoxShape>) {
                body.shape = std::make_unique<btBoxShape>(btVector3(s.halfExtents.x, s.halfExtents.y, s.halfExtents.z));
            } else if constexpr (std::is_same_v<T, SphereShape>) {
                body.shape = std::make_unique<btSphereShape>(s.radius);
            } else if constexpr (std::is_same_v<T, CapsuleShape>) {
                body.shape = std::make_unique<btCapsuleShape>(s.radius, std::max(0.0f, s.height - 2 * s.radius));
            } else if constexpr (std::is_same_v<T, HeightFieldShape>) {
                // Bullet's rows run along its +Z, which is our -Z: store them
                // reversed and shift the centred shape so sample (0, 0) sits at
                // the body's origin.
                const int cols = s.columns, rows = s.rows;
                body.heights.resize(static_cast<size_t>(cols) * static_cast<size_t>(rows));
                float lo = s.heights[0], hi = s.heights[0];
                for (int r = 0; r < rows; ++r) {
                    for (int c = 0; c < cols; ++c) {
                        float h = s.heights[static_cast<size_t>(r * cols + c)];
                        body.heights[static_cast<size_t>((rows - 1 - r) * cols + c)] = h;
                        lo = std::min(lo, h);
                        hi = std::max(hi, h);
                    }
                }
                auto field =
                    std::make_unique<btHeightfieldTerrainShape>(cols, rows, body.heights.data(), lo, hi, 1, false);
                field->setLocalScaling(
                    btVector3(s.sizeX / static_cast<float>(cols - 1), 1.0f, s.sizeZ / static_cast<float>(rows - 1)));
                body.shape = std::move(field);
                body.shapeOffset.setOrigin(btVector3(s.sizeX * 0.5f, (lo + hi) * 0.5f, -s.sizeZ * 0.5f));
                body.hasShapeOffset = true;
            } else if constexpr (std::is_same_v<T, TriangleMeshShape>) {
                body.vertices.reserve(s.vertices.size() * 3);
                for (Vec3 v : s.vertices) {
                    btVector3 b = ToBullet(v);
                    body.vertices.insert(body.vertices.end(), {b.x(), b.y(), b.z()});
                }
                // The mirror turns the winding over; swap two corners to keep
                // each triangle's facing.
                body.indices.reserve(s.indices.size());
                for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
                    body.indices.insert(body.indices.end(),
                                        {static_cast<int>(s.indices[i]), static_cast<int>(s.indices[i + 2]),
                                         static_cast<int>(s.indices[i + 1])});
                }
                body.mesh = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(body.indices.size() / 3), body.indices.data(), static_cast<int>(3 * sizeof(int)),
                    static_cast<int>(s.vertices.size()), body.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
                body.shape = std::make_unique<btBvhTriangleMeshShape>(body.mesh.get(), true);
            }
        },
        shape);
}

}  // namespace

// ---- Impl -------------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
    pairFilter.impl = this;
    // Several contact points per step for convex shapes on triangles, so a box
    // landing on terrain settles flat instead of teetering on one point.
    configuration.setConvexConvexMultipointIterations(3, 3);
    configuration.setPlaneConvexMultipointIterations(3, 3);
    world.getPairCache()->setOverlapFilterCallback(&pairFilter);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Static bodies only move through SetTransform, which refreshes their bounds.
    world.setForceUpdateAllAabbs(false);
    // Pairs are searched once per step for all moved bodies together (one
    // tree-against-tree pass) instead of a tree search inside every bounds
    // update: with thousands of kinematic creatures moving each step, the
    // per-update searches were most of the frame. Pairs exist by the time
    // the step's narrow phase needs them either way.
    broadphase.m_deferedcollide = true;
    // A moving body's tree leaf is enlarged by half its size in the direction
    // it moved, so a creature walking 3-6 units per second is re-inserted in
    // the tree every few steps rather than every step (Bullet's default, no
    // prediction, re-inserts any body that moves more than 0.05 units).
    // Larger leaves only add broad-phase candidates; contacts and queries are
    // decided on the exact shapes.
    broadphase.m_prediction = 1;
    std::fill(std::begin(layerMatrix), std::end(layerMatrix), kAllLayers);
}

PhysicsWorld::Impl::~Impl() {
    for (VehicleRecord& v : vehicles)
        if (v.isAlive) world.removeAction(v.vehicle.get());
    for (BodyRecord& body : bodies) {
        if (body.isAlive && body.inWorld) world.removeRigidBody(body.rigid.get());
    }
}

BodyRecord* PhysicsWorld::Impl::Find(BodyId id) {
    if (id.IsNone() || id.index >= bodies.size()) return nullptr;
    BodyRecord& body = bodies[id.index];
    return (body.isAlive && body.generation == id.generation) ? &body : nullptr;
}

const BodyRecord* PhysicsWorld::Impl::Find(BodyId id) const { return const_cast<Impl*>(this)->Find(id); }

bool PhysicsWorld::Impl::PassesQuery(const btCollisionObject* object, uint32_t layerMask,
                                     QueryTriggers triggers) const {
    const BodyRecord& body = Of(object);
    if (!(layerMask & LayerBit(body.layer))) return false;
    return !body.isTrigger || triggers == QueryTriggers::Collide;
}

void PhysicsWorld::Impl::RefreshStaleBounds() {
    FlushGroups();
    for (uint32_t slot : staleBounds) {
        BodyRecord& body = bodies[slot];
        if (!body.hasStaleBounds) continue;  // removed since it moved
        body.hasStaleBounds = false;
        world.updateSingleAabb(body.rigid.get());
    }
    staleBounds.clear();
}

void PhysicsWorld::Impl::ApplyMotion(BodyRecord& body) {
    btRigidBody& rigid = *body.rigid;
    int flags =
        rigid.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (body.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    switch (body.motion) {
        case Motion::Static:
            rigid.setMassProps(0, btVector3(0, 0, 0));
            rigid.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
            break;
        case Motion::Kinematic:
            rigid.setMassProps(0, btVector3(0, 0, 0));
            rigid.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            rigid.forceActivationState(DISABLE_DEACTIVATION);
            break;
        case Motion::Dynamic: {
            btVector3 inertia(0, 0, 0);
            body.shape->calculateLocalInertia(body.mass, inertia);
            rigid.setCollisionFlags(flags);
            rigid.setMassProps(body.mass, inertia);
            rigid.forceActivationState(ACTIVE_TAG);
            rigid.setDeactivationTime(0);
            break;
        }
    }
    rigid.updateInertiaTensor();
}

// ---- Simulation ---------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0)) return;
    // Kinematic bodies never sleep, so the step's own bounds update covers
    // every stale one.
    impl_->FlushGroups();
    impl_->PromoteNearPartners();
    for (uint32_t slot : impl_->staleBounds) impl_->bodies[slot].hasStaleBounds = false;
    impl_->staleBounds.clear();
    impl_->world.stepSimulation(dt, 0, dt);
    impl_->CollectEvents();
    ++impl_->stepIndex;
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
    impl_->world.setGravity(ToBullet(gravity));
    // Bullet only hands the new gravity to awake bodies; wake the rest.
    for (BodyRecord& body : impl_->bodies) {
        if (body.isAlive && body.motion == Motion::Dynamic) {
            body.rigid->activate(true);
            body.rigid->setGravity(ToBullet(gravity));
        }
    }
}

Vec3 PhysicsWorld::Gravity() const { return FromBullet(impl_->world.getGravity()); }

// ---- Bodies -------------------------------------------------------------------

std::string_view PhysicsWorld::FindBodyDescError(const BodyDesc& desc) {
    if (desc.layer < 0 || desc.layer >= kLayerCount) return "layer must be 0..31";
    if (!IsFinite(desc.position)) return "position must be finite";
    if (desc.motion == Motion::Dynamic && !(desc.mass > 0)) return "a dynamic body needs a mass above 0";
    return std::visit(
        [&desc](const auto& s) -> std::string_view {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, BoxShape>) {
                if (!(s.halfExtents.x > 0 && s.halfExtents.y > 0 && s.halfExtents.z > 0))
                    return "box half extents must all be above 0";
            } else if constexpr (std::is_same_v<T, SphereShape>) {
                if (!(s.radius > 0)) return "sphere radius must be above 0";
            } else if constexpr (std::is_same_v<T, CapsuleShape>) {
                if (!(s.radius > 0)) return "capsule radius must be above 0";
            } else if constexpr (std::is_same_v<T, HeightFieldShape>) {
                if (desc.motion != Motion::Static) return "a height field must be static";
                if (s.columns < 2 || s.rows < 2) return "a height field needs at least 2 x 2 samples";
                if (s.heights.size() != static_cast<size_t>(s.columns) * static_cast<size_t>(s.rows))
                    return "height field needs columns * rows heights";
                if (!(s.sizeX > 0 && s.sizeZ > 0)) return "height field sizeX and sizeZ must be above 0";
            } else if constexpr (std::is_same_v<T, TriangleMeshShape>) {
                if (desc.motion == Motion::Dynamic)
                    return "a triangle mesh cannot be dynamic; use a box, sphere or capsule";
                if (s.indices.empty() || s.indices.size() % 3 != 0)
                    return "triangle mesh indices must be a non-empty list of triples";
                for (uint32_t i : s.indices)
                    if (i >= s.vertices.size()) return "triangle mesh index out of range of vertices";
            }
            return {};
        },
        desc.shape);
}

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    if (!FindBodyDescError(desc).empty()) return {};
    Impl& w = *impl_;
    uint32_t slot;
    if (!w.freeSlots.empty()) {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(w.bodies.size());
        w.bodies.emplace_back();
    }
    BodyRecord& body = w.bodies[slot];
    body.isAlive = true;
    body.motion = desc.motion;
    body.isTrigger = desc.isTrigger;
    body.layer = desc.layer;
    body.collidesWith = desc.collidesWith;
    body.userData = desc.userData;
    body.mass = desc.mass > 0 ? desc.mass : 1.0f;
    body.serial = w.nextSerial++;
    body.shapeOffset.setIdentity();
    body.hasShapeOffset = false;
    BuildShape(desc.shape, body);

    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, body.shape.get());
    info.m_startWorldTransform = ToBulletTransform(desc.position, desc.rotation) * body.shapeOffset;
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    info.m_linearDamping = desc.linearDamping;
    info.m_angularDamping = desc.angularDamping;
    body.rigid = std::make_unique<btRigidBody>(info);
    body.rigid->setUserIndex(static_cast<int>(slot));
    w.ApplyMotion(body);
    w.Place(body);
    ++w.liveCount;
    return body.Id(slot);
}

void PhysicsWorld::RemoveBody(BodyId id) {
    Impl& w = *impl_;
    BodyRecord* body = w.Find(id);
    if (!body) return;
    for (VehicleRecord& v : w.vehicles)
        if (v.isAlive && v.chassis == id) w.RemoveVehicle(v);
    w.Unplace(*body);
    std::erase_if(w.touching, [slot = id.index](const Impl::TouchingPair& p) {
        return static_cast<uint32_t>(p.key >> 32) == slot || static_cast<uint32_t>(p.key) == slot;
    });
    for (uint32_t other : body->ignored) std::erase(w.bodies[other].ignored, id.index);
    body->ignored.clear();
    body->hasStaleBounds = false;
    body->rigid.reset();
    body->character.reset();
    body->shape.reset();
    body->mesh.reset();
    body->heights = {};
    body->vertices = {};
    body->indices = {};
    body->isAlive = false;
    if (++body->generation == 0) body->generation = 1;
    w.freeSlots.push_back(id.index);
    --w.liveCount;
}

bool PhysicsWorld::HasBody(BodyId id) const { return impl_->Find(id) != nullptr; }
size_t PhysicsWorld::BodyCount() const { return impl_->liveCount; }
size_t PhysicsWorld::PairSearchBodyCount() const { return static_cast<size_t>(impl_->world.getNumCollisionObjects()); }

void PhysicsWorld::SetTransform(BodyId id, Vec3 position, Quat rotation) {
    BodyRecord* body = impl_->Find(id);
    if (!body || !IsFinite(position)) return;
    if (body->character) {
        SetCharacterPosition(id, position);  // characters stay upright
        return;
    }
    btTransform t = ToBulletTransform(position, rotation);
    if (body->hasShapeOffset) t = t * body->shapeOffset;  // only height fields have one
    btRigidBody& rigid = *body->rigid;
    const btTransform before = rigid.getWorldTransform();
    rigid.setWorldTransform(t);
    // Kinematic bodies keep their last-step transform as the interpolation
    // start, from which Bullet derives the velocity that pushes others.
    if (body->motion != Motion::Kinematic) rigid.setInterpolationWorldTransform(t);
    if (body->motion == Motion::Dynamic) rigid.activate(true);
    // Thousands of creatures move every frame, and the step updates the bounds
    // of kinematic bodies anyway: doing it here as well cost as much again.
    // Queries catch up on the stale ones first.
    if (body->parked) impl_->MoveParked(*body, before);
    if (body->motion == Motion::Kinematic) {
        if (!body->inWorld) return;
        if (!body->hasStaleBounds) {
            body->hasStaleBounds = true;
            impl_->staleBounds.push_back(id.index);
        }
        return;
    }
    impl_->world.updateSingleAabb(&rigid);
}

Pose PhysicsWorld::GetTransform(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    if (!body) return {};
    if (body->group >= 0) impl_->ResolveGroup(static_cast<uint32_t>(body->group));
    btTransform t = body->rigid->getWorldTransform();
    if (body->hasShapeOffset) t = t * body->shapeOffset.inverse();
    return {FromBullet(t.getOrigin()), FromBullet(t.getRotation())};
}

Motion PhysicsWorld::GetMotion(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    return body ? body->motion : Motion::Static;
}

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    BodyRecord* body = impl_->Find(id);
    if (!body || body->character || body->motion == Motion::Static) return;
    Motion wanted = kinematic ? Motion::Kinematic : Motion::Dynamic;
    if (body->motion == wanted) return;
    if (!kinematic && body->mesh) return;  // a triangle mesh cannot be dynamic
    Impl& w = *impl_;
    // Bullet sorts bodies into static, kinematic and dynamic lists (and hands
    // out gravity) when they are added, so re-add the body.
    if (body->inWorld) w.RemoveFromWorld(*body);
    if (body->parked) std::erase(w.promoted, id.index);
    body->motion = wanted;
    body->rigid->setLinearVelocity(btVector3(0, 0, 0));
    body->rigid->setAngularVelocity(btVector3(0, 0, 0));
    body->rigid->setInterpolationWorldTransform(body->rigid->getWorldTransform());
    w.ApplyMotion(*body);
    w.AddToWorld(*body);
    if (body->parked) w.promoted.push_back(id.index);
    w.Place(*body);
}

bool PhysicsWorld::IsKinematic(BodyId id) const { return GetMotion(id) == Motion::Kinematic; }

Vec3 PhysicsWorld::GetLinearVelocity(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    return body ? FromBullet(body->rigid->getLinearVelocity()) : Vec3{};
}

void PhysicsWorld::SetLinearVelocity(BodyId id, Vec3 velocity) {
    BodyRecord* body = impl_->Find(id);
    if (!body || body->motion != Motion::Dynamic) return;
    body->rigid->setLinearVelocity(ToBullet(velocity));
    body->rigid->activate(true);
}

Vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    return body ? AxialFromBullet(body->rigid->getAngularVelocity()) : Vec3{};
}

void PhysicsWorld::SetAngularVelocity(BodyId id, Vec3 velocity) {
    BodyRecord* body = impl_->Find(id);
    if (!body || body->motion != Motion::Dynamic) return;
    body->rigid->setAngularVelocity(AxialToBullet(velocity));
    body->rigid->activate(true);
}

void PhysicsWorld::SetTrigger(BodyId id, bool isTrigger) {
    BodyRecord* body = impl_->Find(id);
    if (!body || body->character || body->isTrigger == isTrigger) return;
    body->isTrigger = isTrigger;
    int flags = body->rigid->getCollisionFlags();
    body->rigid->setCollisionFlags(isTrigger ? (flags | btCollisionObject::CF_NO_CONTACT_RESPONSE)
                                             : (flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE));
    impl_->RefreshPairs(*body);
    impl_->Place(*body);
}

bool PhysicsWorld::IsTrigger(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    return body && body->isTrigger;
}

void PhysicsWorld::SetLayer(BodyId id, int layer) {
    BodyRecord* body = impl_->Find(id);
    if (!body || layer < 0 || layer >= kLayerCount || body->layer == layer) return;
    body->layer = layer;
    impl_->RefreshPairs(*body);
}

int PhysicsWorld::GetLayer(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    return body ? body->layer : kDefaultLayer;
}

void PhysicsWorld::SetCollisionMask(BodyId id, uint32_t collidesWith) {
    BodyRecord* body = impl_->Find(id);
    if (!body || body->collidesWith == collidesWith) return;
    body->collidesWith = collidesWith;
    impl_->RefreshPairs(*body);
}

uint32_t PhysicsWorld::GetCollisionMask(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    return body ? body->collidesWith : 0;
}

void PhysicsWorld::SetUserData(BodyId id, uint64_t userData) {
    if (BodyRecord* body = impl_->Find(id)) body->userData = userData;
}

uint64_t PhysicsWorld::GetUserData(BodyId id) const {
    const BodyRecord* body = impl_->Find(id);
    return body ? body->userData : 0;
}

}  // namespace eng::physics
