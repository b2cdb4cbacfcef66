/*
 * Passes an agent's orders and questions on to the NavCrowd it gets from NavigationService, and
 * keeps the orders itself for the time before the agent is in a crowd. Awake finds the service,
 * OnEnable and OnDisable join and leave the crowd, and the other methods turn to the crowd only
 * when there is one and handle_ is not null. Without it, an order changes at most the kept fields,
 * and a query answers from them or with a zero value.
 */
#include "platform/services/nav/nav_agent.h"

#include "platform/engine/engine.h"
#include "platform/services/nav/navigation_service.h"

namespace eng {

void NavAgent::Describe(TypeBuilder<NavAgent>& t) {
    t.field("speed", &NavAgent::speed);
    t.field("acceleration", &NavAgent::acceleration);
    t.field("radius", &NavAgent::radius);
    t.field("height", &NavAgent::height);
    t.field("stoppingDistance", &NavAgent::stoppingDistance);
    t.field("angularSpeed", &NavAgent::angularSpeed);
    t.field("keepApart", &NavAgent::keepApart);
    t.op("SetDestination", &NavAgent::SetDestination);
    t.op("ResetPath", &NavAgent::ResetPath);
    t.op("SetSpeed", &NavAgent::SetSpeed);
    t.op("Stop", &NavAgent::Stop);
    t.op("Resume", &NavAgent::Resume);
    t.op("Warp", &NavAgent::Warp);
    t.property("destination", &NavAgent::destination);
    t.property("isStopped", &NavAgent::isStopped);
    t.property("hasPath", &NavAgent::hasPath);
    t.property("pathPending", &NavAgent::pathPending);
    t.property("isOnNavMesh", &NavAgent::isOnNavMesh);
    t.property("remainingDistance", &NavAgent::remainingDistance);
    t.property("velocity", &NavAgent::velocity);
}

void NavAgent::Awake() {
    service_ = engine().service<NavigationService>();
    if (!service_)
        engine().log().Error("NavAgent on '" + gameObject().name() +
                             "' cannot move: call InstallNavService before creating agents");
}

void NavAgent::OnEnable() {
    if (service_) service_->JoinCrowd(*this);
}

// Clearing both flags makes a later enable start idle: no old destination is resumed and isStopped
// is false again. The speed and the other public settings stay as they were.
void NavAgent::OnDisable() {
    if (service_) service_->LeaveCrowd(*this);
    hasDestination_ = false;
    stopped_ = false;
}

namespace {
// Null for a missing service as well as for a service without a crowd, so callers need a single
// check.
NavCrowd* CrowdOf(NavigationService* s) { return s ? s->crowd() : nullptr; }
}  // namespace

bool NavAgent::SetDestination(Vec3 target) {
    if (NavCrowd* crowd = CrowdOf(service_); crowd && !handle_.IsNull()) {
        // A refused target returns before destination_ is touched, so the earlier order is still
        // the one remembered.
        if (!crowd->SetDestination(handle_, target)) return false;
        destination_ = target;
        hasDestination_ = true;
        return true;
    }
    // Not in a crowd yet: kept for when the scene's mesh is built.
    if (!service_ || !service_->isPending()) return false;
    destination_ = target;
    hasDestination_ = true;
    return true;
}

Vec3 NavAgent::destination() const {
    if (NavCrowd* crowd = CrowdOf(service_); crowd && !handle_.IsNull() && crowd->HasPath(handle_))
        return crowd->Destination(handle_);
    return hasDestination_ ? destination_ : transform().position();
}

void NavAgent::ResetPath() {
    hasDestination_ = false;
    if (NavCrowd* crowd = CrowdOf(service_); crowd && !handle_.IsNull()) crowd->ClearDestination(handle_);
}

void NavAgent::SetSpeed(float unitsPerSecond) {
    speed = unitsPerSecond;
    if (NavCrowd* crowd = CrowdOf(service_); crowd && !handle_.IsNull()) crowd->SetSpeed(handle_, speed);
}

void NavAgent::Stop() {
    stopped_ = true;
    if (NavCrowd* crowd = CrowdOf(service_); crowd && !handle_.IsNull()) crowd->Stop(handle_);
}

void NavAgent::Resume() {
    stopped_ = false;
    if (NavCrowd* crowd = CrowdOf(service_); crowd && !handle_.IsNull()) crowd->Resume(handle_);
}

bool NavAgent::hasPath() const {
    if (NavCrowd* crowd = CrowdOf(service_); crowd && !handle_.IsNull()) return crowd->HasPath(handle_);
    return false;
}

bool NavAgent::pathPending() const {
    if (NavCrowd* crowd = CrowdOf(service_); crowd && !handle_.IsNull()) return crowd->IsPathPending(handle_);
    // An order kept for a mesh that is not built yet counts as pending, so a caller that waits on
    // this does not take the agent for arrived.
    return hasDestination_;
}

bool NavAgent::isOnNavMesh() const {
    NavCrowd* crowd = CrowdOf(service_);
    return crowd && !handle_.IsNull() && crowd->IsOnMesh(handle_);
}

float NavAgent::remainingDistance() const {
    if (NavCrowd* crowd = CrowdOf(service_); crowd && !handle_.IsNull()) return crowd->RemainingDistance(handle_);
    return 0;
}

bool NavAgent::Warp(Vec3 position) {
    NavCrowd* crowd = CrowdOf(service_);
    if (!crowd || handle_.IsNull() || !crowd->Warp(handle_, position)) return false;
    // The crowd may settle on another point than the one asked for, so the object takes the
    // position read back from it. lastPlaced_ follows at once, so that this move is not taken for
    // one made from outside.
    transform().SetPosition(crowd->Position(handle_));
    lastPlaced_ = transform().position();
    return true;
}

Vec3 NavAgent::velocity() const {
    if (NavCrowd* crowd = CrowdOf(service_); crowd && !handle_.IsNull()) return crowd->Velocity(handle_);
    return {};
}

}  // namespace eng
