// The service's frame work, scene settings, collision rules and the calls
// the components make. Body building is in physics_service_bodies.cpp,
// notifications in physics_service_events.cpp, queries and the console
// command in physics_service_queries.cpp.
#include "platform/services/physics/physics_service.h"

namespace eng {

namespace {

constexpr Vec3 kDefaultGravity{0, -9.81f, 0};

bool ReadLayer(const Json& j, int& out) {
    if (!j.is_number_integer()) return false;
    long long v = j.get<long long>();
    if (v < 0 || v >= physics::kLayerCount) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

PhysicsService::PhysicsService(Engine& engine) : engine_(engine) {}

PhysicsService::~PhysicsService() {
    // The engine removes every object before its services; anything still
    // here (a service dropped early) must not call back into a dead service.
    for (ColliderSlot& s : slots_)
        if (s.collider) {
            s.collider->service_ = nullptr;
            s.collider->slotGeneration_ = 0;
        }
    for (Rigidbody* rb : rigidbodies_) {
        rb->service_ = nullptr;
        rb->registered_ = false;
    }
}

bool PhysicsService::OnSceneLoading(const Json& settings, const std::string& file, std::string& err) {
    Vec3 gravity = kDefaultGravity;
    bool hitTriggers = false;
    std::vector<std::pair<int, int>> ignored;
    if (settings.is_object() && settings.contains("physics")) {
        const Json& p = settings["physics"];
        const std::string where = file + ": settings.physics";
        if (!p.is_object()) {
            err = where + ": expected an object";
            return false;
        }
        for (auto it = p.begin(); it != p.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            if (key == "gravity") {
                if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
                    err = where + ".gravity: expected [x, y, z], got " + v.dump();
                    return false;
                }
                gravity = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
            } else if (key == "ignoreLayers") {
                if (!v.is_array()) {
                    err = where + ".ignoreLayers: expected a list of [layerA, layerB] pairs";
                    return false;
                }
                for (size_t i = 0; i < v.size(); ++i) {
                    int a = 0, b = 0;
                    if (!v[i].is_array() || v[i].size() != 2 || !ReadLayer(v[i][0], a) || !ReadLayer(v[i][1], b)) {
                        err = where + ".ignoreLayers[" + std::to_string(i) + "]: expected [a, b] with layers 0..31, got " +
                              v[i].dump();
                        return false;
                    }
                    ignored.emplace_back(a, b);
                }
            } else if (key == "queriesHitTriggers") {
                if (!v.is_boolean()) {
                    err = where + ".queriesHitTriggers: expected true or false";
                    return false;
                }
                hitTriggers = v.get<bool>();
            } else {
                err = where + ": unknown key '" + key + "' (expected gravity, ignoreLayers, queriesHitTriggers)";
                return false;
            }
        }
    }
    // Every scene starts from the defaults; nothing carries over from the last.
    world_.SetGravity(gravity);
    queriesHitTriggers_ = hitTriggers;
    for (int a = 0; a < physics::kLayerCount; ++a)
        for (int b = a; b < physics::kLayerCount; ++b) world_.SetLayerCollision(a, b, true);
    for (auto [a, b] : ignored) world_.SetLayerCollision(a, b, false);
    return true;
}

physics::BodyId PhysicsService::BodyOf(const Rigidbody& rb) const {
    return rb.main_ ? rb.main_->body_ : physics::BodyId{};
}

void PhysicsService::FixedStep(double dt) {
    SyncIn();
    const float step = static_cast<float>(dt);
    const Vec3 g = world_.Gravity();
    for (Rigidbody* rb : rigidbodies_) {
        Collider* main = rb->main_;
        if (!main || !main->body_ || world_.GetMotion(main->body_) != physics::Motion::Dynamic) {
            rb->velocityBeforeStep_ = {};
            continue;
        }
        Vec3 v = world_.GetLinearVelocity(main->body_);
        rb->velocityBeforeStep_ = v;
        // The world has one gravity for all; take this step's share back
        // beforehand so the body keeps its speed.
        if (!rb->useGravity) world_.SetLinearVelocity(main->body_, v - g * step);
    }
    ++stepCount_;
    world_.Step(step);
    WriteBack();
    Dispatch();
}

void PhysicsService::SyncTransforms() { SyncIn(); }

Vec3 PhysicsService::gravity() const { return world_.Gravity(); }
void PhysicsService::SetGravity(Vec3 g) { world_.SetGravity(g); }

void PhysicsService::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    world_.SetLayerCollision(layerA, layerB, !ignore);
}

bool PhysicsService::IsLayerCollisionIgnored(int layerA, int layerB) const {
    return !world_.DoLayersCollide(layerA, layerB);
}

void PhysicsService::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b || !a.slotGeneration_ || !b.slotGeneration_) return;
    const uint64_t key = PairKey(a.slot_, b.slot_);
    if (ignore)
        ignoredPairs_.insert(key);
    else
        ignoredPairs_.erase(key);
    // Colliders of one Rigidbody ignore each other for good; leave those alone.
    const bool sameBody = a.rigidbody_ && a.rigidbody_ == b.rigidbody_;
    if (a.body_ && b.body_ && !sameBody) world_.IgnoreCollision(a.body_, b.body_, ignore);
}

bool PhysicsService::IsCollisionIgnored(const Collider& a, const Collider& b) const {
    if (!a.slotGeneration_ || !b.slotGeneration_) return false;
    return ignoredPairs_.count(PairKey(a.slot_, b.slot_)) != 0;
}

void PhysicsService::ApplyKinematic(Rigidbody& rb) {
    Collider* main = rb.main_;
    if (!main || !main->body_) return;  // applied when the body is built
    if (rb.appliedKinematic_ == rb.isKinematic) return;
    rb.appliedKinematic_ = rb.isKinematic;
    if (!rb.isKinematic) {
        // Physics takes over from wherever the object was put meanwhile.
        world_.SetTransform(main->body_, main->BodyPose().position, main->BodyPose().rotation);
        main->syncedVersion_ = main->transform().version();
    }
    world_.SetKinematic(main->body_, rb.isKinematic);
}

Vec3 PhysicsService::VelocityOf(const Rigidbody& rb, bool angular) {
    Flush();
    const Collider* main = rb.main_;
    if (!main || !main->body_) return {};
    return angular ? world_.GetAngularVelocity(main->body_) : world_.GetLinearVelocity(main->body_);
}

void PhysicsService::SetVelocityOf(Rigidbody& rb, Vec3 v, bool angular) {
    Flush();
    Collider* main = rb.main_;
    if (!main || !main->body_) return;
    if (angular)
        world_.SetAngularVelocity(main->body_, v);
    else
        world_.SetLinearVelocity(main->body_, v);
}

CollisionFlags PhysicsService::MoveCharacter(CharacterController& cc, Vec3 motion) {
    Flush();
    if (!cc.body_) return CollisionFlags::None;
    Transform& t = cc.transform();
    if (t.version() != cc.syncedVersion_) {
        world_.SetCharacterPosition(cc.body_, cc.BodyPose().position);
        cc.syncedVersion_ = t.version();
    }
    const Vec3 before = world_.GetCharacterPosition(cc.body_);
    // dt 0: the capsule adds no gravity of its own; the caller's motion.y is all.
    const physics::CharacterMoveResult r = world_.MoveCharacter(cc.body_, motion, 0.0f);
    CollisionFlags flags = CollisionFlags::None;
    if (r.hitSides) flags = flags | CollisionFlags::Sides;
    if (r.hitAbove) flags = flags | CollisionFlags::Above;
    if (r.isGrounded) flags = flags | CollisionFlags::Below;
    cc.flags_ = flags;
    const double frame = engine_.time().deltaTime;
    cc.velocity_ = frame > 0 ? (r.position - before) / static_cast<float>(frame) : Vec3{};
    t.SetPosition(r.position - t.rotation() * cc.center);
    cc.syncedVersion_ = t.version();
    return flags;
}

void RegisterPhysicsKinds() {
    RegisterKind<BoxCollider>("BoxCollider");
    RegisterKind<SphereCollider>("SphereCollider");
    RegisterKind<CapsuleCollider>("CapsuleCollider");
    RegisterKind<TerrainCollider>("TerrainCollider");
    RegisterKind<MeshCollider>("MeshCollider");
    RegisterKind<Rigidbody>("Rigidbody");
    RegisterKind<CharacterController>("CharacterController");
}

void InstallPhysicsConsole(Engine& engine, PhysicsService& service);

PhysicsService& InstallPhysicsService(Engine& engine) {
    if (PhysicsService* existing = engine.service<PhysicsService>()) return *existing;
    PhysicsService& service = engine.AddService(std::make_unique<PhysicsService>(engine));
    InstallPhysicsConsole(engine, service);
    return service;
}

}  // namespace eng
