// The navigation service: builds the scene's navigation mesh when a scene has
// loaded — from every active Terrain (walkable ground) and every NavObstacle
// (blocking boxes) — and moves every NavAgent after Update by the scaled frame
// time, so agents stand still at time scale 0. A scene without a Terrain has
// no mesh: its agents report that they are off the mesh.
//
// Scene settings: "settings": {"navigation": {...}} sets any NavBuildSettings
// field by its name (cellSize, cellHeight, agentHeight, agentRadius,
// agentMaxClimb, agentMaxSlopeDegrees, regionMinSizeCells,
// regionMergeSizeCells, edgeMaxLength, edgeMaxError, detailSampleDistance,
// detailSampleMaxError, tileSizeCells, partition = "Watershed" | "Monotone" |
// "Layers"); unset fields keep their defaults, an unknown key fails the load.
//
// Console command (registered by InstallNavService):
//   agent OBJECT -> {"speed", "destination": [x,y,z], "stopped", "hasPath",
//                    "pathPending", "onMesh", "position": [x,y,z],
//                    "velocity": [x,y,z], "remainingDistance"}
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/job_pool.h"
#include "platform/engine/engine.h"
#include "platform/services/nav/nav_crowd.h"
#include "platform/services/nav/nav_mesh.h"

template <>
struct eng::EnumNames<eng::NavPartition> {
    static constexpr std::pair<const char*, eng::NavPartition> items[] = {{"Watershed", eng::NavPartition::Watershed},
                                                                          {"Monotone", eng::NavPartition::Monotone},
                                                                          {"Layers", eng::NavPartition::Layers}};
};

namespace eng {

class NavAgent;

class NavigationService : public EngineService {
public:
    // How far (straight line) the object may be from where the service put it
    // before the move counts as a teleport and warps the agent.
    static constexpr float kTeleportTolerance = 0.01f;
    // Slower than this (units per second) an agent keeps its facing.
    static constexpr float kFacingMinSpeed = 0.05f;

    explicit NavigationService(Engine& engine);
    ~NavigationService() override;

    bool OnSceneLoading(const Json& settings, const std::string& file, std::string& err) override;
    std::vector<std::string_view> SettingsSections() const override { return {"navigation"}; }
    void OnSceneLoaded() override { BuildMesh(); }
    void OnSceneUnloading() override;
    void AfterUpdate(double dt) override;

    // Builds the mesh now from the current objects, replacing any mesh; agents
    // join it. For tools and tests that add objects without a scene load.
    // False when there is no mesh afterwards.
    bool BuildMesh();
    const NavMesh* mesh() const { return mesh_.get(); }
    // The agents of the current mesh (the renderer draws them); null without a mesh.
    NavCrowd* crowd() const { return crowd_.get(); }
    // True until the current scene's build has run: agent orders are kept until then.
    bool isPending() const { return state_ == MeshState::Pending; }
    const NavBuildSettings& buildSettings() const { return settings_; }
    // Why the scene's terrain gave no mesh (it was logged as an error); empty
    // when the mesh was built or there is no terrain to build it from.
    const std::string& buildError() const { return buildError_; }

    // Path queries for game code; with no mesh they report off-mesh / nothing.
    NavPath FindPath(Vec3 from, Vec3 to) const;
    bool IsOnMesh(Vec3 point, float tolerance = 0.5f) const;
    std::optional<Vec3> ClosestPoint(Vec3 point) const;

    static Json DescribeAgent(const NavAgent& agent);

    // Threads that step the agents each frame: 1 (the default) steps them
    // all on the frame's own thread; 0 one per processor, at most
    // kMaxThreads; more than 1 that many. Agents end up in the same places
    // either way, to the bit. The threads start once a crowd is big enough
    // to share out. One thread is the default because on a machine whose
    // processors are all busy, waiting for threads cost more than they saved
    // (docs/performance.md).
    static constexpr int kMaxThreads = 8;
    void SetThreads(int threads);
    int threads() const { return threads_; }

    // RotateTowards(now, want, maxDegrees) to the bit, cheaper for the small
    // turns of creatures walking on. `cut` keeps what it works out for one
    // maxDegrees, for the next call with the same.
    struct TurnCut {
        float forDegrees = -1;
        float cosine = 2;
    };
    static Quat TurnTowards(Quat now, Quat want, float maxDegrees, TurnCut& cut);

private:
    friend class NavAgent;
    enum class MeshState { Pending, Built, Absent };  // Pending: before the scene's build

    void JoinCrowd(NavAgent& agent);
    void LeaveCrowd(NavAgent& agent);
    void Face(NavAgent& agent, Vec3 velocity, float dt);

    void ShareOutCrowd();

    Engine& engine_;
    NavBuildSettings settings_;
    int threads_ = 1;
    std::unique_ptr<JobPool> pool_;  // before the crowd, which uses it
    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<NavCrowd> crowd_;  // after mesh_: it must go first
    MeshState state_ = MeshState::Pending;
    std::string buildError_;
    std::vector<NavAgent*> agents_;  // reused each frame
    TurnCut turnCut_;
};

// Registers "NavAgent" and "NavObstacle".
void RegisterNavKinds();
// Adds the NavigationService and its console command.
NavigationService& InstallNavService(Engine& engine);

}  // namespace eng
