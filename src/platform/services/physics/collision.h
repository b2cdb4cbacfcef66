// What physics reports to game code: a contact between two colliders
// (Collision, handed to Component::OnCollisionEnter / OnCollisionExit) and a
// query hit (RaycastHit). The pointers in both stay valid for the frame they
// are reported in, because removal waits for the frame's end; hold an
// ObjectRef or Ref<T> to keep them longer.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/math.h"

namespace eng {

class Collider;
class GameObject;
class Rigidbody;

// The other side of a contact, as seen by the components of one side.
// Contact points are not reported: the world tracks touching pairs, not
// their manifolds, and no game code needs them.
struct Collision {
    Collider* collider = nullptr;           // the other collider
    GameObject* gameObject = nullptr;       // the other collider's object
    Rigidbody* rigidbody = nullptr;         // the other collider's Rigidbody, or null
    GameObject* rigidbodyObject = nullptr;  // the object of `rigidbody`, else `gameObject`
    // This side's velocity minus the other's as the step that made the
    // contact began, in units per second (static sides count as still).
    Vec3 relativeVelocity;
};

// How a query treats trigger volumes. Default follows the scene setting
// "queriesHitTriggers" (off unless a scene turns it on).
enum class QueryTriggerMode : uint8_t { Default, Ignore, Collide };

struct RaycastHit {
    Vec3 point;          // where the ray (or the cast sphere's surface) met the collider
    Vec3 normal;         // unit surface normal at `point`, facing the query
    float distance = 0;  // from the origin along the direction (a sphere: how far its centre travelled)
    Collider* collider = nullptr;
    GameObject* object = nullptr;           // the collider's object
    Rigidbody* rigidbody = nullptr;         // the collider's Rigidbody, or null
    GameObject* rigidbodyObject = nullptr;  // the Rigidbody's object, else the collider's
    // The part of a compound body that was hit: the name of the collider's
    // object when that object hangs under the Rigidbody's (a creature's
    // head, tail, ...); empty for a collider on the Rigidbody's own object
    // or on none. Points into the object's name: valid for the frame.
    std::string_view part;
};

}  // namespace eng
