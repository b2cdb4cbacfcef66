// The "NavAgent" component: a character that walks the navigation mesh. Game
// code gives it a destination and a speed; the NavigationService moves it
// after Update by the scaled frame time, writes its position into the object
// and turns the object towards its horizontal motion at up to `angularSpeed`
// degrees per second.
//
// Moving the object from outside (a teleport, a respawn) warps the agent to
// the mesh point nearest the new place on the next frame. Moving a parent of
// the object counts as such a move too, so agents belong on root objects or
// under parents that stay still. An agent that is
// not on the mesh (or in a scene without one) logs one warning and stays
// where it is: its orders return false and it reports isOnNavMesh false.
//
// Orders given before the scene's mesh exists are kept and applied when it is
// built. Disabling the component forgets its destination and stop state.
#pragma once

#include "platform/core/math.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/nav/nav_crowd.h"

namespace eng {

class NavigationService;

class NavAgent : public Component {
public:
    float speed = 3.5f;      // top speed, units per second
    float acceleration = 8;  // units per second squared, also for braking
    float radius = 0.5f;     // for drawing; the mesh is eroded by the build's agentRadius
    float height = 2;
    float stoppingDistance = 0;  // read when the agent joins the mesh
    float angularSpeed = 120;    // degrees per second; 0 or less turns at once
    bool keepApart = false;      // pushed out of other such agents; read when it joins the mesh

    static void Describe(TypeBuilder<NavAgent>& t);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Heads for the mesh point nearest `target`. False when the agent is off
    // the mesh or no mesh is near the target (the previous order stays).
    // Does not resume a stopped agent.
    bool SetDestination(Vec3 target);
    Vec3 destination() const;  // the object's position without a destination
    void ResetPath();          // forgets the destination; the agent brakes
    void SetSpeed(float unitsPerSecond);
    void Stop();  // halts at once, keeping the destination
    void Resume();
    bool isStopped() const { return stopped_; }
    bool hasPath() const;  // from SetDestination until arrival, also while stopped
    bool pathPending() const;
    bool isOnNavMesh() const;
    float remainingDistance() const;  // along the path; 0 without one
    // Moves agent and object to the mesh point nearest `position`; false (and
    // nothing moves) when no mesh is near it.
    bool Warp(Vec3 position);
    Vec3 velocity() const;  // units per second, from the last move

private:
    friend class NavigationService;

    NavigationService* service_ = nullptr;
    NavAgentHandle handle_;
    Vec3 lastPlaced_;  // where the service last put the object
    // Orders kept while the agent is not in the crowd yet.
    Vec3 destination_;
    bool hasDestination_ = false;
    bool stopped_ = false;
    bool warnedOffMesh_ = false;
};

}  // namespace eng
