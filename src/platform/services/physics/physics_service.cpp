// The service's frame work, scene settings, collision rules and the calls
// the components make. Body building is in physics_service_bodies.cpp,
// notifications in physics_service_events.cpp, queries and the console
// command in physics_service_queries.cpp.
#include "platform/services/physics/physics_service.h"

#include "platform/engine/settings_reader.h"

namespace eng {

namespace {

// Two layers whose bodies pass through each other: [a, b] in scene data.
struct LayerPair {
    int a = 0, b = 0;
};

}  // namespace

template <>
struct Codec<LayerPair> {
    static constexpr const char* kType = "layer pair";
    static Json Save(const LayerPair& p) { return Json::array({p.a, p.b}); }
    static bool Load(const Json& j, LayerPair& out, CodecContext&, std::string& err) {
        auto layer = [](const Json& v, int& to) {
            if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() >= physics::kLayerCount)
                return false;
            to = static_cast<int>(v.get<long long>());
            return true;
        };
        if (j.is_array() && j.size() == 2 && layer(j[0], out.a) && layer(j[1], out.b)) return true;
        err = "expected [a, b] with layers 0.." + std::to_string(physics::kLayerCount - 1) + ", got " + j.dump();
        return false;
    }
};

namespace {

// "settings.physics" of a scene; every scene starts from these defaults.
struct PhysicsSettings {
    Vec3 gravity{0, -9.81f, 0};
    std::vector<LayerPair> ignoreLayers;
    bool queriesHitTriggers = false;
    static void Describe(RecordBuilder<PhysicsSettings>& r) {
        r.field("gravity", &PhysicsSettings::gravity);
        r.field("ignoreLayers", &PhysicsSettings::ignoreLayers);
        r.field("queriesHitTriggers", &PhysicsSettings::queriesHitTriggers);
    }
};

}  // namespace

PhysicsService::PhysicsService(Engine& engine) : engine_(engine) {
    // The ray walks' own list, as long as a ray across a dense crowd needs,
    // so walking one does not allocate.
    rayHits_.reserve(512);
    members_.reserve(32);
}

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
    PhysicsSettings next;
    if (!ReadSettingsSection(settings, "physics", file, next, err)) return false;
    // Nothing carries over from the last scene.
    world_.SetGravity(next.gravity);
    queriesHitTriggers_ = next.queriesHitTriggers;
    for (int a = 0; a < physics::kLayerCount; ++a)
        for (int b = a; b < physics::kLayerCount; ++b) world_.SetLayerCollision(a, b, true);
    for (const LayerPair& p : next.ignoreLayers) world_.SetLayerCollision(p.a, p.b, false);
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
    if (ignore) ignoredPairs_.insert(key);
    else ignoredPairs_.erase(key);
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
    if (angular) world_.SetAngularVelocity(main->body_, v);
    else world_.SetLinearVelocity(main->body_, v);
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
