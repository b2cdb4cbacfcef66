// AI: travel orders, speed and animation, standing watch, patrolling,
// following the player, move orders, the use command and footsteps.
#include "npc/ai.h"

#include "platform/services/audio/audio_service.h"

namespace npc {

// Callers set speedAmt first, since it goes to both the agent and the animation.
void AI::TravelToPoint(eng::Vec3 position) {
    if (!attackFinished) return;  // no travel while a shot is under way
    eng::NavAgent* a = agent.get();
    if (!a) return;
    a->SetDestination(position);
    // Lifts the stop that StopStep, Shoot or RotateTowards may have left on the agent.
    a->Resume();
    a->SetSpeed(speedAmt);
    // Comes after SetDestination because SetSpeed shows walking or running only when the agent has
    // a path.
    SetSpeed(speedAmt);
}

// Changes the animation state and step interval, not the agent's own speed. With walkSpeed 1 and a
// path, 6 gives state 2, 1 gives state 1 and 0 counts as standing; without a path any speed does.
void AI::SetSpeed(float speed) {
    const eng::NavAgent* a = agent.get();
    const bool hasPath = a && a->hasPath();
    if (speed > walkSpeed && hasPath) {
        SetAnimState(2);
        stepInterval = runStepTime;
    } else if (speed > 0 && hasPath) {
        SetAnimState(1);
        stepInterval = walkStepTime;
    } else {
        if (attackFinished && attackTime < Now()) SetAnimState(0);
        // A negative interval silences PlayFootSteps and sends UpdateModelYaw to idleYaw.
        stepInterval = -1;
    }
}

void AI::StopStep() {
    speedAmt = 0;
    if (eng::NavAgent* a = agent.get()) a->Stop();
    SetSpeed(0);
    if (attackFinished && attackTime < Now()) SetAnimState(0);
}

void AI::AlertnessStep() {
    const float now = Now();
    // For six seconds after a hit the range is sixfold, so the default 30 becomes 180.
    attackRangeAmt = attackedTime + 6 > now ? 6 * attackRange : attackRange;
    // Once per enabling: the player walks through the NPC.
    if (collisionState) return;
    eng::GameObject* player = playerObj.get();
    shooter::FpsMovement* mv = movementComponent.get();
    eng::CharacterController* capsule = mv ? mv->bodyCapsule.get() : nullptr;
    // Returns before collisionState is set, so later passes try again until the player is active
    // and has a capsule.
    if (!player || !player->activeInHierarchy() || !capsule) return;
    for (const auto& c : colliders)
        if (eng::Collider* col = c.get()) eng::Physics::IgnoreCollision(*col, *capsule);
    collisionState = true;
}

// With pickNextDestDist 2.5, the NPC runs beyond 5, stops at 2.5 or less, and in between walks
// only once 2 s have passed since it was last beyond 5. The delay keeps it from switching gait
// back and forth around the limit.
void AI::FollowStep(bool initializeAnim) {
    eng::GameObject* player = playerObj.get();
    if (!player) return;
    const float now = Now();
    const eng::Vec3 playerPos = player->transform().position();
    const float d = eng::Distance(playerPos, transform().position());
    if (d > pickNextDestDist) {
        if (d > 2 * pickNextDestDist) {
            speedAmt = runSpeed;
            lastRunTime = now;
        } else if (lastRunTime + 2 < now) {
            speedAmt = walkSpeed;
        }  // otherwise it keeps running for at least 2 s
        if (initializeAnim) InitializeAnim();
        TravelToPoint(playerPos);
    } else {
        StopStep();
    }
}

void AI::StartStandWatch() { behaviour_ = StartRoutine(StandWatch()); }

// The post is startPosition, so whoever changes that field moves the guard. Each pass looks first,
// then engages or searches, and only then moves.
eng::Routine AI::StandWatch() {
    for (;;) {
        if (huntPlayer) {
            SpawnNPC();
            co_return;
        }
        AlertnessStep();
        CanSeeTarget();
        // A noise is enough to engage, even without a visible target. Waiting for the routine
        // keeps the watch from giving travel orders against it.
        if ((target && targetVisible) || heardPlayer || heardTarget) {
            co_await eng::WaitRoutine{StartRoutine(AttackTarget())};
        } else if (shooter::NpcRegistry* registry = registryComponent.get()) {
            registry->FindClosestTarget(gameObject(), *this, transform().position(), attackRangeAmt, factionNum);
        }
        if (attackTime < Now()) {
            // An ordered move takes precedence over following here. It is run, while an ordinary
            // return to the post is walked.
            if (!followPlayer || orderedMove) {
                const float d = eng::Distance(startPosition, transform().position());
                if (d > pickNextDestDist) {
                    speedAmt = orderedMove ? runSpeed : walkSpeed;
                    InitializeAnim();
                    TravelToPoint(startPosition);
                } else {
                    StopStep();
                }
            } else {
                FollowStep(true);
            }
        }
        if (animInit) co_await eng::NextFrame{};
        else co_await eng::WaitSeconds{kPass};
    }
}

// Every way out starts a successor, through StartStandWatch or SpawnNPC, before co_return; without
// one the NPC would be left with no behaviour.
eng::Routine AI::Patrol() {
    for (;;) {
        if (huntPlayer) {
            SpawnNPC();
            co_return;
        }
        shooter::WaypointGroup* group = waypointGroup.get();
        eng::GameObject* cur = curWayPoint.get();
        const int n = group && cur ? group->IndexOf(&cur->transform()) : -1;
        if (n < 0) {  // no waypoint, no group, or a waypoint of another group
            StartStandWatch();
            co_return;
        }
        const eng::Vec3 w = cur->transform().position();
        const float d = eng::Distance(w, transform().position());
        const int c = group->count();
        bool arrives = false;
        // With four waypoints, a single patrol ends at index 3, and only once the NPC is within
        // pickNextDestDist of it.
        if (patrolOnce && n == c - 1) {
            arrives = d < pickNextDestDist;
        } else if (d < pickNextDestDist) {
            // A lone waypoint must not reach PickNextWaypoint, which would ask the group for index
            // -1.
            if (c == 1) {
                arrives = true;
            } else {
                eng::Transform* next = PickNextWaypoint(&cur->transform(), n);
                curWayPoint = next ? &next->gameObject() : nullptr;
                if (spawned) walkOnPatrol = true;  // a spawned NPC runs to its first waypoint only
            }
        }
        if (arrives) {
            speedAmt = 0;
            // Has to be set before the switch, because StandWatch walks back to startPosition
            // whenever it is too far from it.
            startPosition = w;
            StartStandWatch();
            co_return;
        }

        AlertnessStep();
        CanSeeTarget();
        if ((target && targetVisible) || heardPlayer || heardTarget) {
            co_await eng::WaitRoutine{StartRoutine(AttackTarget())};
            // AttackTarget can end within its first pass without waiting, so this pause keeps the
            // loop from going round again at once.
            co_await eng::WaitSeconds{kPass};
            continue;
        }
        if (shooter::NpcRegistry* registry = registryComponent.get())
            registry->FindClosestTarget(gameObject(), *this, transform().position(), attackRangeAmt, factionNum);

        if (attackTime < Now()) {
            // If both flags are set, neither this branch nor the follow branch applies and the
            // patrol continues.
            if (orderedMove && !followPlayer) {
                if (eng::Distance(startPosition, transform().position()) > pickNextDestDist) {
                    speedAmt = runSpeed;
                    TravelToPoint(startPosition);
                } else {
                    StopStep();
                    StartStandWatch();
                    co_return;
                }
            } else if (followPlayer && !orderedMove) {
                FollowStep(false);
            } else {
                // Still the waypoint of this pass's start, also when the
                // arrival above picked the next one: that one is headed for
                // from the next pass on.
                speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
                TravelToPoint(w);
            }
        }
        co_await eng::WaitSeconds{kPass};
    }
}

// Walks the group to and fro: four waypoints give 0, 1, 2, 3, 2, 1, 0, 1. It needs at least two,
// and countBackwards carries the direction between calls.
eng::Transform* AI::PickNextWaypoint(eng::Transform* /*currentWaypoint*/, int curWaypointNumber) {
    shooter::WaypointGroup* group = waypointGroup.get();
    if (!group) return nullptr;
    const int n = curWaypointNumber;
    if (countBackwards) {
        if (n == 0) {
            countBackwards = false;
            return group->At(1);
        }
        return group->At(n - 1);
    }
    if (n >= group->count() - 1) {
        countBackwards = true;
        return group->At(n - 1);
    }
    return group->At(n + 1);
}

// Only records the order; the running behaviour does the travelling on its next passes. With
// runToPos false, a patrol keeps to its waypoints, while a guard that is not following walks to
// the new post.
void AI::GoToPosition(eng::Vec3 position, bool runToPos) {
    // A turn in progress sees this on its next frame, ends and clears the flag.
    cancelRotate = true;
    orderedMove = runToPos;
    startPosition = position;
}

// An unnamed or unknown clip counts as 0 s long, so CommandNPC does not hold back its replies for
// it.
float AI::ClipLength(const eng::AudioClipRef& clip) const {
    if (clip.empty()) return 0;
    const eng::AudioService* audio = engine().service<eng::AudioService>();
    auto found = audio ? audio->FindClip(clip) : nullptr;
    return found ? found->LengthSeconds() : 0;
}

void AI::SayLine(const eng::AudioClipRef& line) {
    eng::AudioSource* fx = vocalFx.get();
    if (!fx || line.empty()) return;
    fx->clip = line;
    fx->pitch = engine().random().Range(0.94f, 1.0f);
    fx->spatialBlend = 1;
    fx->PlayOneShot(line);
}

// Switches between following and staying, at most once per half second, and counts rapid uses for
// the joke separately.
void AI::CommandNPC() {
    const float now = Now();
    eng::Random& rng = engine().random();
    if (factionNum == 1 && followOnUse && commandedTime + 0.5f < now) {
        cancelRotate = false;
        orderedMove = false;
        commandedTime = now;
        if (attackFinished && !turning)
            if (eng::GameObject* player = playerObj.get())
                StartRoutine(RotateTowards(player->transform().position(), 10, 2, false));
        const bool jokeOver = jokeFx.empty() || jokePlaying + ClipLength(jokeFx) < now;
        if (followPlayer) {
            if ((!stayFx1.empty() || !stayFx2.empty()) && jokeOver) SayLine(rng.Value() > 0.5f ? stayFx1 : stayFx2);
            // Makes the present spot the new post; otherwise StandWatch would walk back to the old
            // one.
            startPosition = transform().position();
            followPlayer = false;
        } else {
            if ((!followFx1.empty() || !followFx2.empty()) && jokeOver)
                SayLine(rng.Value() > 0.5f ? followFx1 : followFx2);
            followPlayer = true;
        }
    }
    // Every use counts towards the joke, also those the 0.5 s limit ignored.
    if (!jokeFx.empty() && factionNum == 1 && followOnUse) {
        // The first use of a series compares with itself and so always counts; each later one must
        // come within 0.5 s of the one before. With jokeActivate 33 the joke plays on the 34th
        // use, and a longer pause resets the count.
        float t;
        if (jokeCount != 0) {
            t = talkedTime;
        } else {
            t = now;
            talkedTime = now;
        }
        if (t + 0.5f > now) {
            talkedTime = now;
            ++jokeCount;
            if (jokeCount > jokeActivate) {
                if (!jokeFx2.empty()) SayLine(rng.Value() > 0.5f ? jokeFx : jokeFx2);
                else SayLine(jokeFx);
                jokePlaying = now;
                jokeCount = 0;
            }
        } else {
            jokeCount = 0;
        }
    }
}

eng::Routine AI::PlayFootSteps() {
    for (;;) {
        eng::AudioSource* fx = footstepsFx.get();
        if (!footSteps.empty() && stepInterval > 0 && fx) {
            fx->pitch = 1;
            fx->volume = footStepVol;
            fx->clip = footSteps[static_cast<size_t>(engine().random().Range(0, static_cast<int>(footSteps.size())))];
            fx->PlayOneShot(fx->clip);
        }
        // Standing, it checks every frame so that the first step sounds without delay. A changed
        // interval takes effect only after the current wait.
        if (stepInterval > 0) co_await eng::WaitSeconds{stepInterval};
        else co_await eng::NextFrame{};
    }
}

}  // namespace npc
