// Navigation agents: characters that walk the navigation mesh towards a
// destination. The engine's NavAgent component holds one NavAgentHandle, sets
// destination and speed, and after each NavCrowd::Update copies Position() into
// its object and faces Velocity().
//
// Why not dtCrowd: its update always gathers neighbours and resolves
// collisions (O(n·k) even with avoidance off), its path queue serves a handful
// of requests per update, and every target request is a full re-plan. Here each
// agent owns a Detour path corridor and steers along the corridor's corners;
// moveAlongSurface keeps it on the mesh. Costs per frame:
//   - an agent without a path, stopped, arrived or off the mesh costs a flag test;
//   - a moving agent costs one corner search (re-done only when it enters a new
//     polygon or nears its corner) and one surface move, which inside the
//     polygon it stands on is a point-in-polygon test and a height lookup
//     (NavCorridor);
//   - setting the same destination again is a comparison; a destination that
//     moved less than `replanDistance` from the last plan slides the corridor's
//     end (a local search), and only a bigger move queues a full search; while
//     a search is queued, or the destination is unreachable, small moves are
//     only remembered;
//   - full searches run from a queue within `pathIterationsPerUpdate` A* node
//     expansions per Update, so a wave of new orders spreads over frames.
// Measured on a 400 x 400 hilly level with 10,000 roaming agents: about 3 ms per
// Update on one core, against about 30 ms for dtCrowd with avoidance and
// separation switched off. There is no look-ahead avoidance; agents with
// `keepApart` are pushed out of each other after moving (one sweep over
// them sorted on a grid, a handful of neighbour tests each), others may overlap. Calls with a removed handle do nothing and
// queries then return zero values.
//
// Relies on NavMesh (which must outlive the crowd) and platform/core maths.
#pragma once

#include "platform/core/math.h"
#include "platform/services/nav/nav_mesh.h"

#include <cstdint>
#include <memory>

namespace eng {

class JobPool;

// Opaque reference to one agent. A handle whose agent was removed stays
// invalid even when its slot is reused.
struct NavAgentHandle {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    bool IsNull() const { return index == UINT32_MAX; }
    constexpr bool operator==(const NavAgentHandle&) const = default;
};

struct NavAgentParams {
    float radius = 0.5f;  // for the engine's drawing; the mesh is eroded by its build radius
    float height = 2.0f;
    float maxSpeed = 3.5f;       // units per second
    float acceleration = 8.0f;   // units per second squared, also used to brake
    float stoppingDistance = 0;  // arrives this far short of the destination
    // Pushed out of other agents that keep apart, so that two are never closer
    // than the sum of their radii for long (a chasing pack spreads out instead
    // of piling onto one spot). Velocity stays the agent's own walk, without
    // the push, so it faces where it means to go.
    bool keepApart = false;
};

struct NavCrowdSettings {
    // How far from the mesh (straight line) an agent may be placed and still
    // count as standing on it.
    float placementTolerance = 0.5f;
    // Half-extents of the box in which destinations are projected onto the mesh.
    Vec3 destinationExtents = kNavDefaultSearchExtents;
    // A destination this far from the last planned one triggers a full search;
    // closer moves slide the corridor's end instead.
    float replanDistance = 2.0f;
    // A* node expansions per Update shared by all queued searches.
    int pathIterationsPerUpdate = 4096;
    // Polygons a corridor can hold; longer paths are cut and re-planned on the way.
    int maxCorridorPolys = 256;
};

enum class NavAgentPlacement : uint8_t {
    OnMesh,
    OffMesh,  // the agent exists but does nothing until warped onto the mesh
};

struct NavAddAgentResult {
    NavAgentHandle handle;
    NavAgentPlacement placement = NavAgentPlacement::OffMesh;
};

class NavCrowd {
public:
    explicit NavCrowd(const NavMesh& mesh, const NavCrowdSettings& settings = {});
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Places the agent at the mesh point nearest `position` when one is within
    // placementTolerance; otherwise the agent is kept off the mesh, inert, at
    // `position`. Either way the handle is valid until RemoveAgent.
    NavAddAgentResult AddAgent(Vec3 position, const NavAgentParams& params);
    void RemoveAgent(NavAgentHandle agent);
    bool IsValid(NavAgentHandle agent) const;
    size_t AgentCount() const;

    // Heads for the mesh point nearest `destination`. False when the agent is
    // off the mesh or no mesh is near the destination; the previous order then
    // stays. Does not resume a stopped agent.
    bool SetDestination(NavAgentHandle agent, Vec3 destination);
    // Forgets the destination; the agent brakes to a halt.
    void ClearDestination(NavAgentHandle agent);
    // Stop halts at once and keeps position and destination; Resume continues.
    void Stop(NavAgentHandle agent);
    void Resume(NavAgentHandle agent);
    bool IsStopped(NavAgentHandle agent) const;

    void SetSpeed(NavAgentHandle agent, float maxSpeed);
    float Speed(NavAgentHandle agent) const;
    void SetAcceleration(NavAgentHandle agent, float acceleration);
    // SetSpeed and SetAcceleration for the values that differ from the
    // agent's, in one lookup (for a caller that mirrors them every frame).
    void FollowSpeedAndAcceleration(NavAgentHandle agent, float maxSpeed, float acceleration);
    const NavAgentParams& Params(NavAgentHandle agent) const;

    // True from SetDestination until arrival (also while the search is queued
    // or the agent is stopped); false with no destination.
    bool HasPath(NavAgentHandle agent) const;
    // True while the path search for the current destination is still queued.
    bool IsPathPending(NavAgentHandle agent) const;
    // True when the planned path ends short of the destination (it cannot be reached).
    bool IsPathPartial(NavAgentHandle agent) const;
    // Distance along the path to the destination; straight-line while the
    // search is pending; 0 without a path.
    float RemainingDistance(NavAgentHandle agent) const;
    Vec3 Destination(NavAgentHandle agent) const;

    bool IsOnMesh(NavAgentHandle agent) const;
    Vec3 Position(NavAgentHandle agent) const;
    Vec3 Velocity(NavAgentHandle agent) const;  // units per second, from the last Update
    // Position and Velocity at once; false (and both untouched) when the
    // agent is off the mesh or the handle is removed.
    bool Motion(NavAgentHandle agent, Vec3& position, Vec3& velocity) const;

    // Teleports to the mesh point nearest `position`. False (and the agent
    // unchanged) when no mesh is within placementTolerance. A destination is
    // kept and re-planned from the new place.
    bool Warp(NavAgentHandle agent, Vec3 position);

    // Runs queued path searches, then moves every agent by `dt` seconds.
    void Update(float dt);

    // Steps the agents (and separates them) on the pool's threads during
    // Update; null, or a pool of one thread, runs everything on the caller.
    // The results are the same either way, to the bit. The pool must outlive
    // the crowd or be unset first.
    void SetJobPool(JobPool* pool);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
