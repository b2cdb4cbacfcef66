// Navigation agents on Detour path corridors. Why this instead of dtCrowd, and
// what each frame costs, is in nav_crowd.h.
//
// Sections: agent state · handles and placement · orders · path searches ·
// steering · queries.
#include "platform/services/nav/nav_crowd.h"

#include "platform/core/job_pool.h"
#include "platform/services/nav/nav_corridor.h"
#include "platform/services/nav/nav_mesh_internal.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

namespace eng {

using nav_detail::Float3;
using nav_detail::ToVec3;

namespace {

// Nodes for the crowd's A* searches: enough to cross a 400 x 400 level.
constexpr int kSearchNodes = 8192;
// Three corners: the one steered for and two to skip to when it is reached.
constexpr int kCachedCorners = 3;
// Closer than this to the end of the path counts as arrived.
constexpr float kArriveEpsilon = 0.01f;
// A slid corridor end farther than this from the destination means a wall was
// in the way, so a full search is needed.
constexpr float kSlideMiss = 0.1f;
// Agents per job when the per-agent passes run on several threads.
constexpr uint32_t kAgentsPerJob = 512;
// Grid rows per job in the separation pass.
constexpr uint32_t kRowsPerJob = 16;

float DistXZ(const float* a, const float* b) {
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// ---------------------------------------------------------------------------
// Agent state
// ---------------------------------------------------------------------------

// Fields in the order a frame reads them: what the handle lookups, the step
// and the separation read comes first (the first cache lines), the orders and
// search state after, so a frame of 10,000 agents touches few bytes of each.
struct NavCrowdAgent {
    uint32_t generation = 0;
    bool alive = false;
    bool onMesh = false;
    bool stopped = false;
    bool hasDestination = false;  // an order exists; kept after arrival
    bool arrived = false;
    bool hasPlan = false;    // the corridor leads to a searched destination
    bool truncated = false;  // the search stopped early; continue at the corridor end
    bool cornersDirty = true;
    // A step cut short while heading past a nearly reached corner: go onto
    // that corner first (see Steer).
    bool skipBlocked = false;
    bool searchAfterStep = false;  // this frame's step asks for a search (queued after the step)
    NavAgentParams params;
    float pos[3] = {};
    float vel[3] = {};
    // Corner cache, valid while the corridor's first polygon stays `cornerPoly`.
    dtPolyRef cornerPoly = 0;
    int cornerCount = 0;
    unsigned char cornerFlags[kCachedCorners] = {};
    float corners[kCachedCorners * 3] = {};
    NavCorridor corridor;

    bool pending = false;           // a full search is queued or running
    bool partial = false;           // the destination cannot be reached
    bool slideAfterSearch = false;  // destination moved a little while the search ran
    uint32_t requestSerial = 0;     // bumped per full request, to spot stale results
    float requested[3] = {};  // last destination as given, before projection
    float target[3] = {};     // projected destination of the current full request
    dtPolyRef targetRef = 0;
    float planned[3] = {};  // destination the corridor was searched for
};

// FIFO of agent indices for the path searches. std::deque allocated a new
// block every 128 orders as the queue moved along, which in steady play is
// every few frames; this keeps one buffer and reuses it.
class IndexQueue {
public:
    bool empty() const { return head_ == items_.size(); }
    uint32_t front() const { return items_[head_]; }
    void push_back(uint32_t index) { items_.push_back(index); }
    void pop_front() {
        if (++head_ == items_.size()) {
            items_.clear();
            head_ = 0;
        } else if (head_ >= 64 && head_ * 2 >= items_.size()) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }

private:
    std::vector<uint32_t> items_;
    size_t head_ = 0;  // entries before it were taken
};

// One overlap found by the separation pass: which neighbour, where it comes
// in the order the pushes are added up, and its push.
struct SepHit {
    uint32_t rank;  // slot of the neighbour's bucket among the nine looked at
    uint32_t other;
    float push[2];
};

struct NavCrowd::Impl {
    const NavMesh::Impl& mesh;
    NavCrowdSettings settings;
    nav_detail::NavQueryPtr query;
    dtQueryFilter filter;
    std::vector<NavCrowdAgent> agents;
    std::vector<uint32_t> freeSlots;
    size_t liveCount = 0;

    IndexQueue searchQueue;
    bool searching = false;
    uint32_t searchAgent = 0;
    uint32_t searchGeneration = 0;
    uint32_t searchSerial = 0;
    std::vector<dtPolyRef> pathBuffer;
    std::vector<dtPolyRef> spliceBuffer;

    // Separation scratch, reused every Update (see Separate): the agents
    // that keep apart copied into compact arrays, their grid cells, their
    // order by row and column, and the push worked out for each before any
    // is applied.
    std::vector<uint32_t> sepAgents;
    std::vector<float> sepX, sepY, sepZ, sepRadius, sepHeight;
    std::vector<int32_t> sepCellX, sepCellZ;
    std::vector<uint8_t> sepStopped;
    std::vector<uint32_t> sepByColumn, sepSorted, sepCount, sepRowStart, sepRows;
    std::vector<float> sepPush;
    uint32_t sepMask = 0;  // of the hash table whose bucket order the pushes follow

    Impl(const NavMesh& m, const NavCrowdSettings& s) : mesh(m.GetImpl()), settings(s) {
        query = nav_detail::MakeQuery(*mesh.mesh, kSearchNodes);
        assert(query && "NavCrowd: could not allocate its Detour query; the mesh must be built");
        filter = mesh.filter;
        settings.maxCorridorPolys = std::max(settings.maxCorridorPolys, 4);
        settings.pathIterationsPerUpdate = std::max(settings.pathIterationsPerUpdate, 1);
        pathBuffer.resize(static_cast<size_t>(settings.maxCorridorPolys));
        spliceBuffer.resize(static_cast<size_t>(settings.maxCorridorPolys));
        workerQueries.resize(1);  // the caller uses `query`
        workerHits.resize(1);
        workerWantsSearch.resize(1);
    }

    NavCrowdAgent* Find(NavAgentHandle h) {
        if (h.index >= agents.size()) return nullptr;
        NavCrowdAgent& a = agents[h.index];
        return a.alive && a.generation == h.generation ? &a : nullptr;
    }
    const NavCrowdAgent* Find(NavAgentHandle h) const { return const_cast<Impl*>(this)->Find(h); }

    dtPolyRef Place(Vec3 position, float* nearest) const {
        const float tol = settings.placementTolerance;
        dtPolyRef ref = mesh.FindNearest(position, {tol, tol, tol}, nearest);
        if (!ref || Distance(ToVec3(nearest), position) > tol) return 0;
        return ref;
    }

    void RequestSearch(NavCrowdAgent& a, uint32_t index) {
        ++a.requestSerial;
        a.slideAfterSearch = false;
        // An agent already queued reads its new target when its search starts;
        // one being searched is queued again when the stale result comes back.
        if (!a.pending) {
            a.pending = true;
            searchQueue.push_back(index);
        }
    }

    void UpdateSearches();
    void ApplySearch(NavCrowdAgent& a, uint32_t index, dtStatus status, int count);
    // True when the agent reached the end of a cut-short path and wants the
    // rest searched (queued by the caller, in agent order).
    bool Steer(NavCrowdAgent& a, float dt, const dtNavMeshQuery& q);
    void Separate();
    void SeparateRow(uint32_t row, std::vector<SepHit>& hits);
    bool RefreshCorners(NavCrowdAgent& a, const dtNavMeshQuery& q);

    // Threads for the per-agent passes; none runs them all on the caller.
    // Worker w > 0 uses workerQueries[w] (a Detour query keeps scratch of
    // its own, so each thread needs one); the caller uses `query`.
    JobPool* pool = nullptr;
    std::vector<nav_detail::NavQueryPtr> workerQueries;
    std::vector<std::vector<SepHit>> workerHits;
    std::vector<uint8_t> workerWantsSearch;
    const dtNavMeshQuery& QueryFor(int worker) const {
        return worker == 0 ? *query : *workerQueries[static_cast<size_t>(worker)];
    }
    template <class F>
    void ForRanges(uint32_t count, uint32_t grain, F&& body) {
        if (pool) pool->ParallelFor(count, grain, body);
        else if (count > 0) body(uint32_t{0}, count, 0);
    }
};

// ---------------------------------------------------------------------------
// Handles and placement
// ---------------------------------------------------------------------------

NavCrowd::NavCrowd(const NavMesh& mesh, const NavCrowdSettings& settings)
    : impl_(std::make_unique<Impl>(mesh, settings)) {}
NavCrowd::~NavCrowd() = default;

NavAddAgentResult NavCrowd::AddAgent(Vec3 position, const NavAgentParams& params) {
    uint32_t index;
    if (!impl_->freeSlots.empty()) {
        index = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(impl_->agents.size());
        impl_->agents.emplace_back();
    }
    NavCrowdAgent& a = impl_->agents[index];
    const uint32_t generation = a.generation;
    NavCorridor corridor = std::move(a.corridor);
    a = NavCrowdAgent{};
    a.generation = generation;
    a.alive = true;
    a.params = params;
    if (corridor.MaxPath() == 0) corridor.Init(impl_->settings.maxCorridorPolys, impl_->mesh.ground);
    a.corridor = std::move(corridor);
    ++impl_->liveCount;

    float nearest[3];
    const dtPolyRef ref = impl_->Place(position, nearest);
    NavAddAgentResult result{{index, generation}, NavAgentPlacement::OffMesh};
    if (ref) {
        a.onMesh = true;
        a.corridor.Reset(ref, nearest);
        dtVcopy(a.pos, nearest);
        result.placement = NavAgentPlacement::OnMesh;
    } else {
        a.corridor.Reset(0, Float3(position));
        dtVcopy(a.pos, Float3(position));
    }
    return result;
}

void NavCrowd::RemoveAgent(NavAgentHandle h) {
    NavCrowdAgent* a = impl_->Find(h);
    if (!a) return;
    a->alive = false;
    a->pending = false;  // a queued search entry is skipped when reached
    ++a->generation;
    impl_->freeSlots.push_back(h.index);
    --impl_->liveCount;
}

bool NavCrowd::IsValid(NavAgentHandle h) const { return impl_->Find(h) != nullptr; }
size_t NavCrowd::AgentCount() const { return impl_->liveCount; }

bool NavCrowd::Warp(NavAgentHandle h, Vec3 position) {
    NavCrowdAgent* a = impl_->Find(h);
    if (!a) return false;
    float nearest[3];
    const dtPolyRef ref = impl_->Place(position, nearest);
    if (!ref) return false;
    a->onMesh = true;
    a->corridor.Reset(ref, nearest);
    dtVcopy(a->pos, nearest);
    dtVset(a->vel, 0, 0, 0);
    a->hasPlan = false;
    a->cornersDirty = true;
    if (a->hasDestination) {
        a->arrived = false;
        impl_->RequestSearch(*a, h.index);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Orders
// ---------------------------------------------------------------------------

bool NavCrowd::SetDestination(NavAgentHandle h, Vec3 destination) {
    NavCrowdAgent* a = impl_->Find(h);
    if (!a || !a->onMesh) return false;
    const Float3 dest(destination);
    // The same order again (a behaviour re-asserting it every frame) is free.
    if (a->hasDestination && dtVdistSqr(dest, a->requested) < 1e-6f) return true;

    const float replan = impl_->settings.replanDistance;
    if (a->hasDestination && a->pending && dtVdist(dest, a->target) < replan) {
        // The search has not delivered yet; slide to the new point once it has.
        // Restarting it instead would starve it while the target keeps moving.
        dtVcopy(a->requested, dest);
        a->slideAfterSearch = true;
        return true;
    }
    if (a->hasDestination && a->hasPlan && !a->arrived && (a->partial || a->truncated) &&
        dtVdist(dest, a->planned) < replan) {
        // Unreachable (or still far): the nearest reachable point barely moves,
        // so keep the plan rather than search again every frame. Once there, a
        // changed destination is searched again.
        dtVcopy(a->requested, dest);
        return true;
    }
    if (a->hasDestination && a->hasPlan && dtVdist(dest, a->planned) < replan) {
        // A small move: slide the corridor's end along the surface instead of searching.
        a->corridor.MoveTargetPosition(dest, *impl_->query, impl_->filter);
        if (DistXZ(a->corridor.Target(), dest) <= kSlideMiss) {
            dtVcopy(a->requested, dest);
            a->arrived = false;
            a->partial = false;
            a->cornersDirty = true;
            return true;
        }
        // Blocked on the way (or the point is off the mesh): search properly.
    }

    float nearest[3];
    const dtPolyRef ref = impl_->mesh.FindNearest(destination, impl_->settings.destinationExtents, nearest);
    if (!ref) return false;
    dtVcopy(a->requested, dest);
    dtVcopy(a->target, nearest);
    a->targetRef = ref;
    a->hasDestination = true;
    a->arrived = false;
    impl_->RequestSearch(*a, h.index);
    return true;
}

void NavCrowd::ClearDestination(NavAgentHandle h) {
    NavCrowdAgent* a = impl_->Find(h);
    if (!a) return;
    a->hasDestination = false;
    a->pending = false;
    a->hasPlan = false;
    a->arrived = false;
    ++a->requestSerial;
    dtVset(a->vel, 0, 0, 0);
    if (a->onMesh) a->corridor.Reset(a->corridor.FirstPoly(), a->pos);
}

void NavCrowd::Stop(NavAgentHandle h) {
    if (NavCrowdAgent* a = impl_->Find(h)) {
        a->stopped = true;
        dtVset(a->vel, 0, 0, 0);
    }
}

void NavCrowd::Resume(NavAgentHandle h) {
    if (NavCrowdAgent* a = impl_->Find(h)) a->stopped = false;
}

bool NavCrowd::IsStopped(NavAgentHandle h) const {
    const NavCrowdAgent* a = impl_->Find(h);
    return a && a->stopped;
}

void NavCrowd::SetSpeed(NavAgentHandle h, float maxSpeed) {
    if (NavCrowdAgent* a = impl_->Find(h)) a->params.maxSpeed = std::max(0.0f, maxSpeed);
}

float NavCrowd::Speed(NavAgentHandle h) const {
    const NavCrowdAgent* a = impl_->Find(h);
    return a ? a->params.maxSpeed : 0.0f;
}

void NavCrowd::SetAcceleration(NavAgentHandle h, float acceleration) {
    if (NavCrowdAgent* a = impl_->Find(h)) a->params.acceleration = std::max(0.0f, acceleration);
}

void NavCrowd::FollowSpeedAndAcceleration(NavAgentHandle h, float maxSpeed, float acceleration) {
    NavCrowdAgent* a = impl_->Find(h);
    if (!a) return;
    if (a->params.maxSpeed != maxSpeed) a->params.maxSpeed = std::max(0.0f, maxSpeed);
    if (a->params.acceleration != acceleration) a->params.acceleration = std::max(0.0f, acceleration);
}

const NavAgentParams& NavCrowd::Params(NavAgentHandle h) const {
    static const NavAgentParams kNone{};
    const NavCrowdAgent* a = impl_->Find(h);
    return a ? a->params : kNone;
}

// ---------------------------------------------------------------------------
// Path searches
// ---------------------------------------------------------------------------

void NavCrowd::Impl::UpdateSearches() {
    int budget = settings.pathIterationsPerUpdate;
    while (budget > 0) {
        if (!searching) {
            if (searchQueue.empty()) return;
            const uint32_t index = searchQueue.front();
            searchQueue.pop_front();
            NavCrowdAgent& a = agents[index];
            if (!a.alive || !a.pending) continue;
            const dtStatus init =
                query->initSlicedFindPath(a.corridor.FirstPoly(), a.targetRef, a.pos, a.target, &filter);
            if (dtStatusFailed(init)) {
                ApplySearch(a, index, init, 0);
                continue;
            }
            searching = true;
            searchAgent = index;
            searchGeneration = a.generation;
            searchSerial = a.requestSerial;
        }
        int done = 0;
        dtStatus status = query->updateSlicedFindPath(budget, &done);
        budget -= std::max(done, 1);
        if (dtStatusInProgress(status)) continue;
        searching = false;
        NavCrowdAgent& a = agents[searchAgent];
        if (!a.alive || a.generation != searchGeneration || !a.pending) continue;
        if (a.requestSerial != searchSerial) {
            searchQueue.push_back(searchAgent);  // the order changed meanwhile: search again
            continue;
        }
        int count = 0;
        // dtPathCorridor keeps one slot spare, so a path may fill all but one.
        if (dtStatusSucceed(status))
            status = query->finalizeSlicedFindPath(pathBuffer.data(), &count, settings.maxCorridorPolys - 1);
        ApplySearch(a, searchAgent, status, count);
    }
}

void NavCrowd::Impl::ApplySearch(NavCrowdAgent& a, uint32_t index, dtStatus status, int count) {
    a.pending = false;
    if (dtStatusFailed(status) || count == 0) {
        a.hasDestination = false;
        a.hasPlan = false;
        return;
    }
    // The agent may have walked on along its old corridor while the search ran:
    // join the new path to where it stands now.
    dtPolyRef* path = pathBuffer.data();
    const dtPolyRef current = a.corridor.FirstPoly();
    if (path[0] != current) {
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i)
            if (path[i] == current) found = i;
        if (found > 0) {
            path += found;
            count -= found;
        } else {
            const dtPolyRef* old = a.corridor.Path();
            const int oldCount = a.corridor.PathCount();
            int k = -1;
            for (int i = 0; i < oldCount && k < 0; ++i)
                if (old[i] == path[0]) k = i;
            if (k < 0 || k + count > settings.maxCorridorPolys - 1) {
                RequestSearch(a, index);  // lost track of the start: search from here
                return;
            }
            std::copy(old, old + k, spliceBuffer.begin());
            std::copy(path, path + count, spliceBuffer.begin() + k);
            path = spliceBuffer.data();
            count += k;
        }
    }
    const bool reached = path[count - 1] == a.targetRef;
    float end[3];
    dtVcopy(end, a.target);
    if (!reached) query->closestPointOnPoly(path[count - 1], a.target, end, nullptr);
    const bool cutShort = (status & (DT_OUT_OF_NODES | DT_BUFFER_TOO_SMALL)) != 0;
    a.truncated = !reached && cutShort;
    a.partial = !reached && !cutShort;
    a.corridor.SetCorridor(end, path, count);
    dtVcopy(a.planned, a.target);
    a.hasPlan = true;
    a.cornersDirty = true;
    if (a.slideAfterSearch && reached) {
        a.slideAfterSearch = false;
        a.corridor.MoveTargetPosition(a.requested, *query, filter);
    }
}

// ---------------------------------------------------------------------------
// Steering
// ---------------------------------------------------------------------------

bool NavCrowd::Impl::RefreshCorners(NavCrowdAgent& a, const dtNavMeshQuery& q) {
    dtPolyRef polys[kCachedCorners];
    a.cornerCount = a.corridor.FindCorners(a.corners, a.cornerFlags, polys, kCachedCorners, q);
    a.cornerPoly = a.corridor.FirstPoly();
    a.cornersDirty = false;
    return a.cornerCount > 0;
}

bool NavCrowd::Impl::Steer(NavCrowdAgent& a, float dt, const dtNavMeshQuery& q) {
    const float speed = a.params.maxSpeed;
    if (speed <= 0 && a.vel[0] == 0 && a.vel[2] == 0) return false;  // standing still costs nothing

    if (a.corridor.FirstPoly() != a.cornerPoly) a.skipBlocked = false;  // moved on
    if (a.cornersDirty || a.corridor.FirstPoly() != a.cornerPoly) RefreshCorners(a, q);
    if (a.cornerCount == 0) {
        // Already at the corridor's end.
        a.cornerCount = 1;
        dtVcopy(a.corners, a.corridor.Target());
        a.cornerFlags[0] = DT_STRAIGHTPATH_END;
    }

    // Steer for the first cached corner not yet reached; run out of cached
    // corners and the cache is refreshed next frame. A corner within a step or
    // so counts as reached, so the agent does not dither round it; but where
    // the way turns sharply at the corner, the line past it from short of it
    // runs into the border, the move slides to nothing, and the agent would
    // stand there for good. After such a blocked step it goes onto the corner
    // itself, from where the line on is clear.
    const float lookAhead = std::clamp(speed * dt * 1.5f, 0.05f, std::max(a.params.radius, 0.05f));
    const float reachedWithin = a.skipBlocked ? kArriveEpsilon : lookAhead;
    int c = 0;
    while (c + 1 < a.cornerCount && DistXZ(a.pos, &a.corners[c * 3]) < reachedWithin) ++c;
    if (c > 0 && c + 1 == a.cornerCount && !(a.cornerFlags[c] & DT_STRAIGHTPATH_END)) a.cornersDirty = true;
    const float* corner = &a.corners[c * 3];
    const bool towardsEnd = (a.cornerFlags[c] & DT_STRAIGHTPATH_END) != 0;

    float toCorner[3] = {corner[0] - a.pos[0], 0, corner[2] - a.pos[2]};
    const float dist = std::sqrt(toCorner[0] * toCorner[0] + toCorner[2] * toCorner[2]);
    float remaining = dist;
    if (towardsEnd) {
        if (!a.truncated) remaining -= a.params.stoppingDistance;
        if (remaining <= kArriveEpsilon) {
            dtVset(a.vel, 0, 0, 0);
            if (a.truncated) {
                a.truncated = false;
                a.hasPlan = false;  // wait here for the rest of the way
                return true;        // and carry on from here
            }
            a.arrived = true;
            return false;
        }
    }

    // Accelerate towards the corner at full speed; near the end, the speed
    // from which the agent can still brake to a halt in the distance left.
    float limit = speed;
    if (towardsEnd) limit = std::min(limit, std::sqrt(2 * a.params.acceleration * remaining));
    float desired[3] = {0, 0, 0};
    if (dist > 1e-6f) dtVscale(desired, toCorner, limit / dist);
    float dv[3] = {desired[0] - a.vel[0], 0, desired[2] - a.vel[2]};
    const float dvLen = std::sqrt(dv[0] * dv[0] + dv[2] * dv[2]);
    const float maxDv = a.params.acceleration * dt;
    if (dvLen > maxDv) dtVscale(dv, dv, maxDv / dvLen);
    a.vel[0] += dv[0];
    a.vel[2] += dv[2];

    float step[3] = {a.vel[0] * dt, 0, a.vel[2] * dt};
    const float stepLen = std::sqrt(step[0] * step[0] + step[2] * step[2]);
    if (towardsEnd && stepLen > remaining) dtVscale(step, step, remaining / stepLen);  // land, do not overshoot
    if (a.skipBlocked && !towardsEnd && stepLen > dist && dist > 0)
        dtVscale(step, step, dist / stepLen);  // onto the corner
    const float wanted = std::sqrt(step[0] * step[0] + step[2] * step[2]);

    const float before[3] = {a.pos[0], a.pos[1], a.pos[2]};
    float next[3] = {a.pos[0] + step[0], a.pos[1], a.pos[2] + step[2]};
    a.corridor.MovePosition(next, q, filter);
    dtVcopy(a.pos, a.corridor.Pos());
    if (c > 0 && wanted > 1e-4f) a.skipBlocked = DistXZ(before, a.pos) < 0.25f * wanted;
    // Report what actually happened (sliding along a border, climbing a hill).
    for (int i = 0; i < 3; ++i) a.vel[i] = (a.pos[i] - before[i]) / dt;
    return false;
}

void NavCrowd::SetJobPool(JobPool* pool) {
    Impl& m = *impl_;
    if (pool && pool->threads() < 2) pool = nullptr;
    if (pool == m.pool) return;
    m.pool = pool;
    const size_t threads = m.pool ? static_cast<size_t>(m.pool->threads()) : 1;
    while (m.workerQueries.size() < threads)
        m.workerQueries.push_back(m.workerQueries.empty() ? nullptr : nav_detail::MakeQuery(*m.mesh.mesh, 64));
    m.workerHits.resize(std::max(m.workerHits.size(), threads));
    m.workerWantsSearch.assign(std::max(m.workerWantsSearch.size(), threads), 0);
}

void NavCrowd::Update(float dt) {
    if (!(dt > 0)) return;
    Impl& m = *impl_;
    m.UpdateSearches();
    // Each agent's step reads and writes only its own state, so the agents
    // may be stepped on several threads; the searches they ask for are
    // queued afterwards in agent order, as one thread would have queued them.
    std::fill(m.workerWantsSearch.begin(), m.workerWantsSearch.end(), uint8_t{0});
    m.ForRanges(static_cast<uint32_t>(m.agents.size()), kAgentsPerJob, [&](uint32_t begin, uint32_t end, int worker) {
        const dtNavMeshQuery& q = m.QueryFor(worker);
        bool wants = false;
        for (uint32_t i = begin; i < end; ++i) {
            NavCrowdAgent& a = m.agents[i];
            if (!a.alive || !a.onMesh) continue;
            if (a.stopped || !a.hasDestination || a.arrived || !a.hasPlan) {
                dtVset(a.vel, 0, 0, 0);
                continue;
            }
            if (m.Steer(a, dt, q)) {
                a.searchAfterStep = true;
                wants = true;
            }
        }
        if (wants) m.workerWantsSearch[static_cast<size_t>(worker)] = 1;
    });
    if (std::find(m.workerWantsSearch.begin(), m.workerWantsSearch.end(), uint8_t{1}) != m.workerWantsSearch.end())
        for (uint32_t i = 0; i < m.agents.size(); ++i)
            if (m.agents[i].searchAfterStep) {
                m.agents[i].searchAfterStep = false;
                m.RequestSearch(m.agents[i], i);
            }
    m.Separate();
}

// ---------------------------------------------------------------------------
// Separation
// ---------------------------------------------------------------------------

namespace {

uint32_t CellHash(int32_t cx, int32_t cz) {
    return static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cz) * 19349663u;
}

}  // namespace

// Agents that keep apart are put on a grid whose cells are as wide as the
// widest pair, so every overlapping neighbour is in the 3 x 3 cells around an
// agent. Each overlap is split between the two (all of it to the one that can
// move when the other is stopped); pushes are worked out from the positions
// before any is applied, so the result does not depend on the order agents
// were added and is the same on every run.
//
// The agents are sorted by row and column (two counting passes), and one
// sweep along each row keeps, for each of the three rows round it, the range
// of agents in the three columns round the current one, so finding the
// neighbours is a few pointer steps per agent. The pushes of one agent are
// added up in a fixed order: by the neighbour's cell in the 3 x 3 block, row
// by row (cells whose hash buckets coincide, in a table of at least twice as
// many buckets as agents, count as the first of them), then by the
// neighbour's index. Floating-point sums depend on their order, so the order
// is part of the result: seeded runs and recorded balance figures rely on it
// staying the same.
void NavCrowd::Impl::Separate() {
    sepAgents.clear();
    sepX.clear();
    sepY.clear();
    sepZ.clear();
    sepRadius.clear();
    sepHeight.clear();
    sepStopped.clear();
    float maxRadius = 0;
    for (uint32_t i = 0; i < agents.size(); ++i) {
        const NavCrowdAgent& a = agents[i];
        if (!a.alive || !a.onMesh || !a.params.keepApart || !(a.params.radius > 0)) continue;
        sepAgents.push_back(i);
        sepX.push_back(a.pos[0]);
        sepY.push_back(a.pos[1]);
        sepZ.push_back(a.pos[2]);
        sepRadius.push_back(a.params.radius);
        sepHeight.push_back(a.params.height);
        sepStopped.push_back(a.stopped ? 1 : 0);
        maxRadius = std::max(maxRadius, a.params.radius);
    }
    const auto n = static_cast<uint32_t>(sepAgents.size());
    if (n < 2) return;
    if (sepRows.capacity() < size_t{n} + 1) {
        // Sized for this many agents at once, so the frames after do not
        // allocate as the crowd spreads out or bunches up.
        sepRows.reserve(size_t{n} + 1);
        sepCount.reserve(8 * size_t{n} + 1026);
        sepRowStart.reserve(8 * size_t{n} + 1026);
        for (std::vector<SepHit>& hits : workerHits) hits.reserve(64);
    }

    const float cell = 2 * maxRadius;
    const float inv = 1 / cell;
    uint32_t tableSize = 16;
    while (tableSize < 2 * n) tableSize <<= 1;
    sepMask = tableSize - 1;
    sepCellX.resize(n);
    sepCellZ.resize(n);
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minZ = INT32_MAX, maxZ = INT32_MIN;
    for (uint32_t k = 0; k < n; ++k) {
        const auto cx = static_cast<int32_t>(std::floor(sepX[k] * inv));
        const auto cz = static_cast<int32_t>(std::floor(sepZ[k] * inv));
        sepCellX[k] = cx;
        sepCellZ[k] = cz;
        minX = std::min(minX, cx);
        maxX = std::max(maxX, cx);
        minZ = std::min(minZ, cz);
        maxZ = std::max(maxZ, cz);
    }
    const auto columns = static_cast<uint64_t>(int64_t{maxX} - minX) + 1;
    const auto rows = static_cast<uint64_t>(int64_t{maxZ} - minZ) + 1;
    sepSorted.resize(n);
    if (columns + rows <= 8 * uint64_t{n} + 1024) {
        // By column, then (keeping that order) by row: sorted by row, column, index.
        sepByColumn.resize(n);
        sepCount.assign(columns + 1, 0);
        for (uint32_t k = 0; k < n; ++k) ++sepCount[static_cast<size_t>(sepCellX[k] - minX) + 1];
        for (size_t c = 0; c < columns; ++c) sepCount[c + 1] += sepCount[c];
        for (uint32_t k = 0; k < n; ++k) sepByColumn[sepCount[static_cast<size_t>(sepCellX[k] - minX)]++] = k;
        sepRowStart.assign(rows + 1, 0);
        for (uint32_t k = 0; k < n; ++k) ++sepRowStart[static_cast<size_t>(sepCellZ[k] - minZ) + 1];
        for (size_t r = 0; r < rows; ++r) sepRowStart[r + 1] += sepRowStart[r];
        sepCount.assign(sepRowStart.begin(), sepRowStart.end() - 1);
        for (uint32_t k : sepByColumn) sepSorted[sepCount[static_cast<size_t>(sepCellZ[k] - minZ)]++] = k;
    } else {
        // Agents strewn far apart (few and far): a comparison sort rather
        // than tables as long as the spread.
        for (uint32_t k = 0; k < n; ++k) sepSorted[k] = k;
        std::sort(sepSorted.begin(), sepSorted.end(), [&](uint32_t p, uint32_t q) {
            if (sepCellZ[p] != sepCellZ[q]) return sepCellZ[p] < sepCellZ[q];
            if (sepCellX[p] != sepCellX[q]) return sepCellX[p] < sepCellX[q];
            return p < q;
        });
    }
    // Where each occupied row starts in the sorted order, and the end.
    sepRows.clear();
    for (uint32_t s = 0; s < n; ++s)
        if (s == 0 || sepCellZ[sepSorted[s]] != sepCellZ[sepSorted[s - 1]]) sepRows.push_back(s);
    sepRows.push_back(n);
    sepPush.assign(size_t{n} * 2, 0.0f);

    // Rows only read the positions and write their own agents' pushes, so
    // they may be worked out on several threads.
    ForRanges(static_cast<uint32_t>(sepRows.size() - 1), kRowsPerJob, [&](uint32_t begin, uint32_t end, int worker) {
        std::vector<SepHit>& hits = workerHits[static_cast<size_t>(worker)];
        for (uint32_t row = begin; row < end; ++row) SeparateRow(row, hits);
    });

    // Each push moves one agent along the surface, so a push never leaves
    // the mesh or goes through a wall.
    ForRanges(n, kAgentsPerJob, [&](uint32_t begin, uint32_t end, int worker) {
        const dtNavMeshQuery& q = QueryFor(worker);
        for (uint32_t k = begin; k < end; ++k) {
            const float px = sepPush[size_t{k} * 2], pz = sepPush[size_t{k} * 2 + 1];
            if (px == 0 && pz == 0) continue;
            NavCrowdAgent& a = agents[sepAgents[k]];
            const float next[3] = {a.pos[0] + px, a.pos[1], a.pos[2] + pz};
            a.corridor.MovePosition(next, q, filter);
            dtVcopy(a.pos, a.corridor.Pos());
        }
    });
}

// The pushes of the agents in one occupied row of the sorted grid (see Separate).
void NavCrowd::Impl::SeparateRow(uint32_t row, std::vector<SepHit>& hits) {
    const float* xs = sepX.data();
    const float* ys = sepY.data();
    const float* zs = sepZ.data();
    const float* radii = sepRadius.data();
    const float* heights = sepHeight.data();
    const uint8_t* stoppedFlags = sepStopped.data();
    const int32_t* cellX = sepCellX.data();
    const int32_t* cellZ = sepCellZ.data();
    const uint32_t* sorted = sepSorted.data();
    const uint32_t rowCount = static_cast<uint32_t>(sepRows.size() - 1);

    const uint32_t begin = sepRows[row], end = sepRows[row + 1];
    const int32_t rowZ = cellZ[sorted[begin]];
    // The rows just below and above, when they are occupied.
    uint32_t ranges[3][2] = {{0, 0}, {begin, end}, {0, 0}};
    if (row > 0 && cellZ[sorted[sepRows[row - 1]]] == rowZ - 1) {
        ranges[0][0] = sepRows[row - 1];
        ranges[0][1] = begin;
    }
    if (row + 1 < rowCount && cellZ[sorted[end]] == rowZ + 1) {
        ranges[2][0] = end;
        ranges[2][1] = sepRows[row + 2];
    }
    // Per row: the first agent at or right of the column to the left, and
    // the first past the column to the right; both only move on.
    uint32_t lo[3] = {ranges[0][0], ranges[1][0], ranges[2][0]};
    uint32_t hi[3] = {ranges[0][0], ranges[1][0], ranges[2][0]};
    for (uint32_t s = begin; s < end; ++s) {
        const uint32_t k = sorted[s];
        const int32_t cx = cellX[k];
        for (int r = 0; r < 3; ++r) {
            while (lo[r] < ranges[r][1] && cellX[sorted[lo[r]]] < cx - 1) ++lo[r];
            if (hi[r] < lo[r]) hi[r] = lo[r];
            while (hi[r] < ranges[r][1] && cellX[sorted[hi[r]]] <= cx + 1) ++hi[r];
        }
        if (stoppedFlags[k]) continue;  // stopped agents hold their place; others go round them
        const float ax = xs[k], ay = ys[k], az = zs[k], ar = radii[k], ah = heights[k];
        hits.clear();
        for (int r = 0; r < 3; ++r) {
            for (uint32_t t = lo[r]; t < hi[r]; ++t) {
                const uint32_t j = sorted[t];
                if (j == k) continue;
                if (std::fabs(ys[j] - ay) > 0.5f * (ah + heights[j])) continue;  // another floor
                const float reach = ar + radii[j];
                float ox = ax - xs[j], oz = az - zs[j];
                const float d2 = ox * ox + oz * oz;
                if (d2 >= reach * reach) continue;
                const float d = std::sqrt(d2);
                if (d < 1e-4f) {
                    // Standing on the same spot: part them along a direction
                    // fixed by the pair, opposite for each of the two.
                    const uint32_t loIndex = std::min(sepAgents[j], sepAgents[k]),
                                   hiIndex = std::max(sepAgents[j], sepAgents[k]);
                    const float angle = static_cast<float>((loIndex * 2654435761u ^ hiIndex * 40503u) % 6283u) * 1e-3f;
                    const float sign = sepAgents[k] == loIndex ? 1.0f : -1.0f;
                    ox = sign * std::cos(angle);
                    oz = sign * std::sin(angle);
                } else {
                    ox /= d;
                    oz /= d;
                }
                const float overlap = reach - d;
                const float share = stoppedFlags[j] ? 1.0f : 0.5f;
                const int32_t slot = (cellZ[j] - rowZ + 1) * 3 + (cellX[j] - cx + 1);
                hits.push_back({static_cast<uint32_t>(slot), j, {ox * overlap * share, oz * overlap * share}});
            }
        }
        if (hits.empty()) continue;
        if (hits.size() > 2) {
            // Two terms add up the same either way round; more need the order.
            // The hits come out row by row, along a row by column, then by
            // index (the sort keeps the order of indices within a cell): in
            // the fixed order already, unless cells share a bucket.
            uint32_t bucketSlot[9];
            uint32_t buckets[9];
            bool shared = false;
            for (uint32_t i = 0; i < 9; ++i) {
                const int32_t dz = static_cast<int32_t>(i / 3) - 1, dx = static_cast<int32_t>(i % 3) - 1;
                buckets[i] = CellHash(cx + dx, rowZ + dz) & sepMask;
                bucketSlot[i] = i;
                for (uint32_t e = 0; e < i; ++e)
                    if (buckets[e] == buckets[i]) {
                        bucketSlot[i] = bucketSlot[e];
                        shared = true;
                        break;
                    }
            }
            if (shared) {
                for (SepHit& h : hits) h.rank = bucketSlot[h.rank];
                std::sort(hits.begin(), hits.end(), [](const SepHit& p, const SepHit& q) {
                    return p.rank != q.rank ? p.rank < q.rank : p.other < q.other;
                });
            }
        }
        float push[2] = {0, 0};
        for (const SepHit& h : hits) {
            push[0] += h.push[0];
            push[1] += h.push[1];
        }
        // Crowded on all sides the pushes add up; never more than a radius a frame.
        const float len = std::sqrt(push[0] * push[0] + push[1] * push[1]);
        if (len > ar) {
            push[0] *= ar / len;
            push[1] *= ar / len;
        }
        sepPush[size_t{k} * 2] = push[0];
        sepPush[size_t{k} * 2 + 1] = push[1];
    }
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

bool NavCrowd::HasPath(NavAgentHandle h) const {
    const NavCrowdAgent* a = impl_->Find(h);
    return a && a->hasDestination && !a->arrived;
}

bool NavCrowd::IsPathPending(NavAgentHandle h) const {
    const NavCrowdAgent* a = impl_->Find(h);
    return a && a->pending;
}

bool NavCrowd::IsPathPartial(NavAgentHandle h) const {
    const NavCrowdAgent* a = impl_->Find(h);
    return a && a->hasDestination && a->partial;
}

float NavCrowd::RemainingDistance(NavAgentHandle h) const {
    NavCrowdAgent* a = impl_->Find(h);
    if (!a || !a->hasDestination || a->arrived) return 0;
    if (!a->hasPlan) return dtVdist(a->pos, a->target);
    constexpr int kMax = 64;
    float corners[kMax * 3];
    unsigned char flags[kMax];
    dtPolyRef polys[kMax];
    const int n = a->corridor.FindCorners(corners, flags, polys, kMax, *impl_->query);
    float total = 0;
    const float* from = a->pos;
    for (int i = 0; i < n; ++i) {
        total += dtVdist(from, &corners[i * 3]);
        from = &corners[i * 3];
    }
    if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END)) total += dtVdist(from, a->corridor.Target());
    return total;
}

Vec3 NavCrowd::Destination(NavAgentHandle h) const {
    const NavCrowdAgent* a = impl_->Find(h);
    if (!a || !a->hasDestination) return {};
    return a->hasPlan && !a->pending ? ToVec3(a->corridor.Target()) : ToVec3(a->target);
}

bool NavCrowd::IsOnMesh(NavAgentHandle h) const {
    const NavCrowdAgent* a = impl_->Find(h);
    return a && a->onMesh;
}

Vec3 NavCrowd::Position(NavAgentHandle h) const {
    const NavCrowdAgent* a = impl_->Find(h);
    return a ? ToVec3(a->pos) : Vec3{};
}

Vec3 NavCrowd::Velocity(NavAgentHandle h) const {
    const NavCrowdAgent* a = impl_->Find(h);
    return a ? ToVec3(a->vel) : Vec3{};
}

bool NavCrowd::Motion(NavAgentHandle h, Vec3& position, Vec3& velocity) const {
    const NavCrowdAgent* a = impl_->Find(h);
    if (!a || !a->onMesh) return false;
    position = ToVec3(a->pos);
    velocity = ToVec3(a->vel);
    return true;
}

}  // namespace eng
