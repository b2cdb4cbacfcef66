#include "platform/services/nav/navigation_service.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/engine/settings_reader.h"
#include "platform/engine/terrain.h"
#include "platform/services/nav/nav_agent.h"
#include "platform/services/nav/nav_obstacle.h"

namespace eng {

namespace {

const std::vector<FieldInfo>& SettingsFields() {
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> f;
        RecordBuilder<NavBuildSettings> b(f);
        // Each value alone; how they must agree with each other is checked when
        // the mesh is built.
        auto positive = [](const float& v, std::string& err) {
            if (v > 0) return true;
            err = "must be more than 0";
            return false;
        };
        auto notNegative = [](const auto& v, std::string& err) {
            if (v >= 0) return true;
            err = "must not be negative";
            return false;
        };
        b.field("cellSize", &NavBuildSettings::cellSize, positive)
            .field("cellHeight", &NavBuildSettings::cellHeight, positive)
            .field("agentHeight", &NavBuildSettings::agentHeight, positive)
            .field("agentRadius", &NavBuildSettings::agentRadius, notNegative)
            .field("agentMaxClimb", &NavBuildSettings::agentMaxClimb, notNegative)
            .field("agentMaxSlopeDegrees", &NavBuildSettings::agentMaxSlopeDegrees,
                   [](const float& v, std::string& err) {
                       if (v >= 0 && v < 90) return true;
                       err = "must be from 0 to below 90 degrees";
                       return false;
                   })
            .field("regionMinSizeCells", &NavBuildSettings::regionMinSizeCells, notNegative)
            .field("regionMergeSizeCells", &NavBuildSettings::regionMergeSizeCells, notNegative)
            .field("edgeMaxLength", &NavBuildSettings::edgeMaxLength, notNegative)
            .field("edgeMaxError", &NavBuildSettings::edgeMaxError, notNegative)
            .field("detailSampleDistance", &NavBuildSettings::detailSampleDistance, notNegative)
            .field("detailSampleMaxError", &NavBuildSettings::detailSampleMaxError, notNegative)
            .field("tileSizeCells", &NavBuildSettings::tileSizeCells,
                   [](const int& v, std::string& err) {
                       if (v >= 16 && v <= 1024) return true;
                       err = "must be from 16 to 1024";
                       return false;
                   })
            .field("partition", &NavBuildSettings::partition);
        return f;
    }();
    return fields;
}

// The terrain's samples as a nav height grid. Terrain spacing may differ in x
// and z while the grid has one spacing, so unequal ones are resampled at the
// finer of the two.
NavHeightGrid GridOf(const Terrain& t) {
    NavHeightGrid g;
    g.origin = t.origin();
    const int n = std::max(t.resolution, 2);
    const float sx = t.size.x / static_cast<float>(n - 1), sz = t.size.y / static_cast<float>(n - 1);
    if (std::fabs(sx - sz) <= 1e-4f * std::max(sx, sz) &&
        t.heights().size() == static_cast<size_t>(n) * static_cast<size_t>(n)) {
        g.spacing = sx;
        g.countX = g.countZ = n;
        g.heights = t.heights();
        return g;
    }
    g.spacing = std::min(sx, sz);
    // A terrain set up in code with a side of 0 has nothing to walk on (scene
    // data cannot give one).
    if (!(g.spacing > 1e-3f) || !std::isfinite(g.spacing)) {
        g.countX = g.countZ = 0;
        return g;
    }
    g.countX = static_cast<int>(std::floor(t.size.x / g.spacing + 1e-3f)) + 1;
    g.countZ = static_cast<int>(std::floor(t.size.y / g.spacing + 1e-3f)) + 1;
    g.heights.resize(static_cast<size_t>(g.countX) * static_cast<size_t>(g.countZ));
    for (int z = 0; z < g.countZ; ++z)
        for (int x = 0; x < g.countX; ++x)
            g.heights[static_cast<size_t>(z) * static_cast<size_t>(g.countX) + static_cast<size_t>(x)] =
                t.HeightAt(g.origin.x + static_cast<float>(x) * g.spacing,
                           g.origin.z + static_cast<float>(z) * g.spacing) -
                g.origin.y;
    return g;
}

// Equal to the last bit (0 and -0 differ), so skipping a write never changes a value.
template <class T>
bool SameBits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// How far (half-extents, units) an agent that joins off the mesh may be moved
// to reach it.
constexpr Vec3 kOffMeshRescueExtents{6, 4, 6};

std::string FormatVec(Vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return buf;
}

}  // namespace

NavigationService::NavigationService(Engine& engine) : engine_(engine) {}

NavigationService::~NavigationService() = default;

bool NavigationService::OnSceneLoading(const Json& settings, const std::string& file, std::string& err) {
    settings_ = {};
    state_ = MeshState::Pending;
    return ReadSettingsSection(settings, "navigation", SettingsFields(), file, settings_, err);
}

void NavigationService::OnSceneUnloading() {
    // Agents that survive the load rejoin the next scene's mesh.
    if (const TypeInfo* kind = KindInfo<NavAgent>::info)
        engine_.objects().ForEachComponent(*kind, [](Component* c) {
            auto* a = static_cast<NavAgent*>(c);
            a->handle_ = {};
            a->warnedOffMesh_ = false;
        });
    crowd_.reset();
    mesh_.reset();
    state_ = MeshState::Pending;
    buildError_.clear();
}

bool NavigationService::BuildMesh() {
    if (const TypeInfo* kind = KindInfo<NavAgent>::info)
        engine_.objects().ForEachComponent(*kind, [](Component* c) { static_cast<NavAgent*>(c)->handle_ = {}; });
    crowd_.reset();
    mesh_.reset();

    NavBuildInput input;
    if (const TypeInfo* kind = KindInfo<Terrain>::info)
        engine_.objects().ForEachComponent(*kind, [&](Component* c) {
            if (!c->enabled()) return;
            NavHeightGrid g = GridOf(*static_cast<Terrain*>(c));
            if (g.countX > 1 && g.countZ > 1) input.terrains.push_back(std::move(g));
        });
    if (const TypeInfo* kind = KindInfo<NavObstacle>::info)
        engine_.objects().ForEachComponent(*kind, [&](Component* c) {
            if (c->enabled()) input.obstacleBoxes.push_back(static_cast<NavObstacle*>(c)->WorldBox());
        });

    state_ = MeshState::Absent;
    buildError_.clear();
    if (!input.terrains.empty()) {
        NavBuildResult r = NavMesh::Build(input, settings_);
        if (r.status == NavBuildStatus::Ok) {
            mesh_ = std::move(r.mesh);
            crowd_ = std::make_unique<NavCrowd>(*mesh_);
            state_ = MeshState::Built;
            char line[128];
            std::snprintf(line, sizeof line, "Navigation mesh built in %.1f ms (%d tiles, %d polygons)", r.buildMs,
                          r.tileCount, r.polygonCount);
            engine_.log().Info(line);
        } else {
            buildError_ = "navigation mesh not built: " + r.error;
            engine_.log().Error("Navigation mesh not built: " + r.error);
        }
    }
    if (const TypeInfo* kind = KindInfo<NavAgent>::info) {
        agents_.clear();
        engine_.objects().ForEachComponent(*kind, [&](Component* c) { agents_.push_back(static_cast<NavAgent*>(c)); });
        for (NavAgent* a : agents_)
            if (a->enabled()) JoinCrowd(*a);
    }
    return mesh_ != nullptr;
}

void NavigationService::JoinCrowd(NavAgent& a) {
    if (state_ == MeshState::Pending || !a.handle_.IsNull()) return;
    const Vec3 at = a.transform().position();
    a.lastPlaced_ = at;
    if (!crowd_) {
        if (!a.warnedOffMesh_)
            engine_.log().Warning("NavAgent on '" + a.gameObject().name() +
                                  "': this scene has no navigation mesh; the agent stays put");
        a.warnedOffMesh_ = true;
        return;
    }
    NavAgentParams p;
    p.radius = a.radius;
    p.height = a.height;
    p.maxSpeed = a.speed;
    p.acceleration = a.acceleration;
    p.stoppingDistance = a.stoppingDistance;
    p.keepApart = a.keepApart;
    NavAddAgentResult r = crowd_->AddAgent(at, p);
    a.handle_ = r.handle;
    if (r.placement == NavAgentPlacement::OffMesh && mesh_) {
        // A creature spawned a little off the mesh (a spawn point on a steep
        // spot, next to a prop) would stand there for good, out of reach,
        // and its wave would never end: it steps onto the nearest walkable
        // point close by instead.
        if (std::optional<Vec3> near = mesh_->FindClosestPoint(at, kOffMeshRescueExtents);
            near && crowd_->Warp(a.handle_, *near)) {
            engine_.log().Info("NavAgent on '" + a.gameObject().name() + "' at " + FormatVec(at) +
                               " was off the navigation mesh; moved to " + FormatVec(*near));
            a.transform().SetPosition(*near);
            a.lastPlaced_ = *near;
            r.placement = NavAgentPlacement::OnMesh;
        }
    }
    if (r.placement == NavAgentPlacement::OffMesh) {
        if (!a.warnedOffMesh_)
            engine_.log().Warning("NavAgent on '" + a.gameObject().name() + "' at " + FormatVec(at) +
                                  " is not on the navigation mesh; it stays put until moved onto it");
        a.warnedOffMesh_ = true;
    }
    if (a.stopped_) crowd_->Stop(a.handle_);
    if (a.hasDestination_ && !crowd_->SetDestination(a.handle_, a.destination_)) a.hasDestination_ = false;
}

void NavigationService::LeaveCrowd(NavAgent& a) {
    if (crowd_ && !a.handle_.IsNull()) crowd_->RemoveAgent(a.handle_);
    a.handle_ = {};
}

void NavigationService::AfterUpdate(double dt) {
    if (!crowd_) return;
    const TypeInfo* kind = KindInfo<NavAgent>::info;
    if (!kind) return;
    agents_.clear();
    engine_.objects().ForEachComponent(*kind, [&](Component* c) {
        auto* a = static_cast<NavAgent*>(c);
        if (a->enabled() && !a->handle_.IsNull()) agents_.push_back(a);
    });

    for (NavAgent* a : agents_) {
        // Game code may assign the fields directly.
        crowd_->FollowSpeedAndAcceleration(a->handle_, a->speed, a->acceleration);
        const Vec3 at = a->transform().position();
        // Where the service put it (nearly always): no distance to work out.
        if (SameBits(at, a->lastPlaced_)) continue;
        if (Distance(at, a->lastPlaced_) > kTeleportTolerance) {
            // Moved from outside: follow it. Off the mesh the agent stays inert
            // where the object now is.
            crowd_->Warp(a->handle_, at);
            a->lastPlaced_ = at;
        }
    }

    const float step = static_cast<float>(dt);
    ShareOutCrowd();
    crowd_->Update(step);

    for (NavAgent* a : agents_) {
        Vec3 position, velocity;
        if (!crowd_->Motion(a->handle_, position, velocity)) continue;
        Transform& t = a->transform();
        // An agent that did not move leaves its object untouched, so the
        // object's followers (hit volumes, bones) are not worked out again.
        const bool root = t.parent() == nullptr;
        if (!root || !SameBits(t.position(), position)) t.SetPosition(position);
        a->lastPlaced_ = t.position();
        Face(*a, velocity, step);
    }
}

void NavigationService::SetThreads(int threads) {
    threads_ = std::clamp(threads, 0, kMaxThreads);
    if (crowd_) crowd_->SetJobPool(nullptr);
    pool_.reset();
}

void NavigationService::ShareOutCrowd() {
    // Below a few hundred agents waking threads costs more than it saves.
    constexpr size_t kAgentsToShare = 2048;
    if (threads_ == 1 || crowd_->AgentCount() < kAgentsToShare) return;
    if (!pool_) {
        const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        pool_ = std::make_unique<JobPool>(threads_ > 0 ? threads_ : std::min(hardware, kMaxThreads));
        if (pool_->threads() < 2) return;
    }
    crowd_->SetJobPool(pool_.get());
}

// RotateTowards(now, want, maxDegrees) to the bit, without its arc cosine
// when the turn is plainly within `maxDegrees` (a creature walking on, nearly
// every frame): the step is then the whole turn, which is what the arc cosine
// would have given. `cut.cosine` is a float at or above the cosine of half
// of 0.999 x maxDegrees: a quaternion dot product above it is a turn shorter
// than that by the exact maths, the arc cosine (within an ulp or two) makes it
// shorter than maxDegrees, maxDegrees / angle is then above 1, and the step's
// fraction min(1, maxDegrees / angle) is exactly 1.
Quat NavigationService::TurnTowards(Quat now, Quat want, float maxDegrees, TurnCut& cut) {
    const float d = std::min(std::fabs(Dot(now, want)), 1.0f);
    if (d >= 1.0f) return want;  // acos(1) is 0: RotateTowards returns `want` at once
    if (!SameBits(maxDegrees, cut.forDegrees)) {
        cut.forDegrees = maxDegrees;
        const double halfCut = 0.5 * 0.999 * static_cast<double>(maxDegrees) * 3.14159265358979323846 / 180.0;
        const double c = maxDegrees > 0 ? std::cos(halfCut) : 2.0;
        // Rounded up, so that d > cut.cosine means d above the exact cosine.
        float f = static_cast<float>(c);
        if (static_cast<double>(f) < c) f = std::nextafter(f, 2.0f);
        cut.cosine = f;
    }
    if (d > cut.cosine) return Slerp(now, want, 1.0f);
    return RotateTowards(now, want, maxDegrees);
}

void NavigationService::Face(NavAgent& a, Vec3 v, float dt) {
    const Vec3 flat{v.x, 0, v.z};
    if (Length(flat) <= kFacingMinSpeed) return;
    Transform& t = a.transform();
    const Quat want = Quat::LookRotation(flat);
    const Quat now = t.rotation();
    const Quat next = a.angularSpeed > 0 ? TurnTowards(now, want, a.angularSpeed * dt, turnCut_) : want;
    // Already facing that way: setting it again would store the same unit
    // quaternion and only mark the object moved.
    const float norm = next.x * next.x + next.y * next.y + next.z * next.z + next.w * next.w;
    if (t.parent() == nullptr && SameBits(now, next) && norm > 0.99999f && norm < 1.00001f) return;
    t.SetRotation(next);
}

NavPath NavigationService::FindPath(Vec3 from, Vec3 to) const {
    if (!mesh_) return {};
    return mesh_->FindPath(from, to);
}

bool NavigationService::IsOnMesh(Vec3 point, float tolerance) const {
    return mesh_ && mesh_->IsOnMesh(point, tolerance);
}

std::optional<Vec3> NavigationService::ClosestPoint(Vec3 point) const {
    if (!mesh_) return std::nullopt;
    return mesh_->FindClosestPoint(point);
}

Json NavigationService::DescribeAgent(const NavAgent& a) {
    Json out;
    out["speed"] = a.speed;
    out["destination"] = Codec<Vec3>::Save(a.destination());
    out["stopped"] = a.isStopped();
    out["hasPath"] = a.hasPath();
    out["pathPending"] = a.pathPending();
    out["onMesh"] = a.isOnNavMesh();
    out["position"] = Codec<Vec3>::Save(a.transform().position());
    out["velocity"] = Codec<Vec3>::Save(a.velocity());
    out["remainingDistance"] = a.remainingDistance();
    return out;
}

void RegisterNavKinds() {
    RegisterKind<NavAgent>("NavAgent");
    RegisterKind<NavObstacle>("NavObstacle");
}

NavigationService& InstallNavService(Engine& engine) {
    RegisterNavKinds();
    NavigationService& service = engine.AddService(std::make_unique<NavigationService>(engine));
    engine.AddConsoleCommand("agent", [&engine](const std::vector<std::string>& words, std::string_view, Json& out) {
        if (words.empty()) {
            out["error"] = "usage: agent OBJECT";
            return false;
        }
        GameObject* obj = engine.objects().FindByPath(words[0]);
        if (!obj) {
            out["error"] = "no object '" + words[0] + "'";
            return false;
        }
        const NavAgent* a = obj->GetComponent<NavAgent>();
        if (!a) {
            out["error"] = "object '" + words[0] + "' has no NavAgent";
            return false;
        }
        out.update(NavigationService::DescribeAgent(*a));
        return true;
    });
    return service;
}

}  // namespace eng
