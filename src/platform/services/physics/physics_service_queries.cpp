// Queries in engine types, the Physics front, and the console command
//   ray X Y Z DX DY DZ [LENGTH] [MASK]
// which answers {"hits": [{"object", "id", "point", "normal", "distance",
// "rigidbody"}]} for every collider the ray meets, nearest first.
#include <cstdlib>

#include "platform/services/physics/physics_service.h"

namespace eng {

namespace {

// A ray along a crowd meets dozens of hit volumes: the callers' lists start
// this large, so they grow (allocate) at their first query rather than in
// the middle of a game, when a ray first meets more than ever before.
constexpr size_t kRayHitsAtLeast = 64;

}  // namespace

// Default is the one mode that leaves the switch, so the service-wide queriesHitTriggers_ decides
// for it, while an explicit Ignore or Collide overrides that setting for a single query.
physics::QueryTriggers PhysicsService::Resolve(QueryTriggerMode mode) const {
    switch (mode) {
        case QueryTriggerMode::Ignore: return physics::QueryTriggers::Ignore;
        case QueryTriggerMode::Collide: return physics::QueryTriggers::Collide;
        case QueryTriggerMode::Default: break;
    }
    return queriesHitTriggers_ ? physics::QueryTriggers::Collide : physics::QueryTriggers::Ignore;
}

// Turns a world hit into engine terms and returns false when no live collider stands behind it.
// Callers must check the result, because out is left untouched in that case.
bool PhysicsService::ToHit(const physics::RayHit& in, RaycastHit& out) const {
    // The lookup compares generations as well as slots. User data holding slot 5, generation 3
    // gives null once Unregister has moved slot 5 on to generation 4, even if a new collider has
    // taken the slot since.
    Collider* c = ColliderOf(in.userData);
    if (!c) return false;  // a body made straight in the world, not by a collider
    out.point = in.point;
    out.normal = in.normal;
    out.distance = in.distance;
    out.collider = c;
    out.object = &c->gameObject();
    out.rigidbody = c->rigidbody_;
    // A collider without a Rigidbody stands as its own body object, so this is set on every
    // successful hit and callers need no null check.
    out.rigidbodyObject = c->rigidbody_ ? &c->rigidbody_->gameObject() : out.object;
    // Filled only when the collider sits on a different object from its Rigidbody, such as a hit
    // volume on a child. It stays empty for a lone collider or one on the Rigidbody's own object.
    // It views the name rather than owning a string.
    out.part = out.rigidbodyObject != out.object ? std::string_view(out.object->name()) : std::string_view();
    return true;
}

std::optional<RaycastHit> PhysicsService::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                                  QueryTriggerMode triggers) {
    // Colliders enabled or changed since the last step may only be marked, so they are built
    // before the world is asked. This does not poll for moved transforms; SyncIn does that, so an
    // ordinary move since the last copy is not picked up here.
    Flush();
    auto hit = world_.Raycast(origin, direction, maxDistance, layerMask, Resolve(triggers));
    RaycastHit out;
    if (!hit || !ToHit(*hit, out)) return std::nullopt;
    return out;
}

size_t PhysicsService::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, std::vector<RaycastHit>& hits,
                                  uint32_t layerMask, QueryTriggerMode triggers) {
    Flush();
    hits.clear();
    if (hits.capacity() < kRayHitsAtLeast) hits.reserve(kRayHitsAtLeast);
    // rayHits_ is a scratch list shared with RaycastIgnoring, so its contents last only until the
    // next of these queries. Hits that belong to no collider are dropped below, and the returned
    // count leaves them out.
    world_.RaycastAll(origin, direction, maxDistance, rayHits_, layerMask, Resolve(triggers));
    for (const physics::RayHit& h : rayHits_) {
        RaycastHit out;
        if (ToHit(h, out)) hits.push_back(out);
    }
    return hits.size();
}

// Collects the hits along the whole ray and returns the first one outside ignoreRoot's hierarchy,
// so it relies on the world listing them nearest first. A null ignoreRoot leaves nothing out.
std::optional<RaycastHit> PhysicsService::RaycastIgnoring(Vec3 origin, Vec3 direction, float maxDistance,
                                                          const Transform* ignoreRoot, uint32_t layerMask,
                                                          QueryTriggerMode triggers) {
    Flush();
    world_.RaycastAll(origin, direction, maxDistance, rayHits_, layerMask, Resolve(triggers));
    for (const physics::RayHit& h : rayHits_) {
        RaycastHit out;
        if (!ToHit(h, out)) continue;
        if (ignoreRoot && out.object->transform().IsChildOf(*ignoreRoot)) continue;
        return out;
    }
    return std::nullopt;
}

// Answers yes or no without building a RaycastHit or touching rayHits_: the world asks the blocks
// callback about the bodies it meets. Either ignored root may be null, and a collider under either
// one does not block.
bool PhysicsService::IsRayBlocked(Vec3 origin, Vec3 direction, float maxDistance, const Transform* ignoreA,
                                  const Transform* ignoreB, uint32_t layerMask, QueryTriggerMode triggers) {
    Flush();
    struct Ignored {
        const PhysicsService* service;
        const Transform* a;
        const Transform* b;
    } const ignored{this, ignoreA, ignoreB};
    // The lambda captures nothing and gets its state through the context pointer. That state lives
    // on this stack frame, so the callback must not be kept beyond the call.
    auto blocks = [](const void* context, uint64_t userData) {
        const auto& i = *static_cast<const Ignored*>(context);
        const Collider* c = i.service->ColliderOf(userData);
        if (!c) return false;  // a body made straight in the world, not by a collider
        const Transform& t = c->gameObject().transform();
        return !(i.a && t.IsChildOf(*i.a)) && !(i.b && t.IsChildOf(*i.b));
    };
    return world_.RaycastAny(origin, direction, maxDistance, blocks, &ignored, layerMask, Resolve(triggers));
}

std::optional<RaycastHit> PhysicsService::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                                     uint32_t layerMask, QueryTriggerMode triggers) {
    Flush();
    auto hit = world_.SphereCast(origin, radius, direction, maxDistance, layerMask, Resolve(triggers));
    RaycastHit out;
    if (!hit || !ToHit(*hit, out)) return std::nullopt;
    return out;
}

std::optional<RaycastHit> PhysicsService::Linecast(Vec3 from, Vec3 to, uint32_t layerMask, QueryTriggerMode triggers) {
    Flush();
    auto hit = world_.Linecast(from, to, layerMask, Resolve(triggers));
    RaycastHit out;
    if (!hit || !ToHit(*hit, out)) return std::nullopt;
    return out;
}

// ---- The front for game code ------------------------------------------------------

std::optional<RaycastHit> Physics::Raycast(Engine& engine, Vec3 origin, Vec3 direction, float maxDistance,
                                           uint32_t layerMask, QueryTriggerMode triggers) {
    PhysicsService* s = engine.service<PhysicsService>();
    return s ? s->Raycast(origin, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

size_t Physics::RaycastAll(Engine& engine, Vec3 origin, Vec3 direction, float maxDistance,
                           std::vector<RaycastHit>& hits, uint32_t layerMask, QueryTriggerMode triggers) {
    // Cleared before the service is looked up, so an engine without physics leaves an empty list
    // to match the returned 0, not hits from an earlier query.
    hits.clear();
    PhysicsService* s = engine.service<PhysicsService>();
    return s ? s->RaycastAll(origin, direction, maxDistance, hits, layerMask, triggers) : 0;
}

std::optional<RaycastHit> Physics::SphereCast(Engine& engine, Vec3 origin, float radius, Vec3 direction,
                                              float maxDistance, uint32_t layerMask, QueryTriggerMode triggers) {
    PhysicsService* s = engine.service<PhysicsService>();
    return s ? s->SphereCast(origin, radius, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::optional<RaycastHit> Physics::Linecast(Engine& engine, Vec3 from, Vec3 to, uint32_t layerMask,
                                            QueryTriggerMode triggers) {
    PhysicsService* s = engine.service<PhysicsService>();
    return s ? s->Linecast(from, to, layerMask, triggers) : std::nullopt;
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    // The service comes from a's engine; without one the call does nothing.
    if (PhysicsService* s = a.engine().service<PhysicsService>()) s->IgnoreCollision(a, b, ignore);
}

// ---- Console ---------------------------------------------------------------------------

namespace {

// The whole word must be a number: "1.5x" fails because parsing stops at the x. The empty word
// needs its own test, since strtof then leaves end on the terminator, just as it does after a full
// parse.
bool ParseFloat(const std::string& word, float& out) {
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && end && *end == '\0';
}

Json ToJson(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

}  // namespace

bool PhysicsService::RunRayCommand(const std::vector<std::string>& words, Json& out) {
    static constexpr const char* kUsage = "usage: ray X Y Z DX DY DZ [LENGTH] [MASK]";
    if (words.size() < 6 || words.size() > 8) {
        out["error"] = kUsage;
        return false;
    }
    // The seventh value is the length and keeps kMaxDistance when only six words are given.
    float v[7] = {0, 0, 0, 0, 0, 0, Physics::kMaxDistance};
    // Stops after seven words so that the mask, the eighth, is not read as a float, which could
    // not hold every 32-bit mask exactly. The arguments are positional, so giving MASK requires
    // giving LENGTH too.
    for (size_t i = 0; i < words.size() && i < 7; ++i)
        if (!ParseFloat(words[i], v[i])) {
            out["error"] = "'" + words[i] + "' is not a number; " + kUsage;
            return false;
        }
    uint32_t mask = Physics::kDefaultRaycastLayers;
    if (words.size() == 8) {
        // Decimal or 0x hex; -1 (every bit) means all layers, as layer masks are written in data.
        char* end = nullptr;
        // Parsed in 64 bits so that both -1 and 4294967295 fit. A number too large even for that
        // is clamped by strtoll and then fails the range check.
        long long m = std::strtoll(words[7].c_str(), &end, 0);
        if (!end || *end != '\0' || m < -1 || m > 0xffffffffLL) {
            out["error"] = "MASK must be a layer mask (0..4294967295, 0x..., or -1 for all layers)";
            return false;
        }
        mask = m == -1 ? Physics::kAllLayers : static_cast<uint32_t>(m);
    }
    std::vector<RaycastHit> hits;
    // Uses the same path as game code, including the Flush, so colliders still waiting to be built
    // are in the answer.
    RaycastAll({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, v[6], hits, mask);
    Json list = Json::array();
    for (const RaycastHit& h : hits) {
        list.push_back({{"object", h.object->name()},
                        {"id", h.object->serial()},
                        {"point", ToJson(h.point)},
                        {"normal", ToJson(h.normal)},
                        {"distance", h.distance},
                        {"rigidbody", h.rigidbody ? Json(h.rigidbodyObject->name()) : Json()}});
    }
    // A ray that meets nothing still succeeds, with an empty list; false is kept for bad
    // arguments.
    out["hits"] = std::move(list);
    return true;
}

void InstallPhysicsConsole(Engine& engine, PhysicsService& service) {
    // The command holds the service by reference, so the service must outlive every use of it.
    engine.AddConsoleCommand("ray", [&service](const std::vector<std::string>& words, std::string_view, Json& out) {
        return service.RunRayCommand(words, out);
    });
}

}  // namespace eng
