// Value types of the physics service: body handles, shape and body
// descriptions, query hits, contact and trigger events, and the character
// capsule's settings. Nothing here names Bullet; the game and the engine see
// only these types and PhysicsWorld (physics_world.h).
//
// All positions, directions and rotations are in the engine's frame
// (left-handed, Y up, Z forward, see platform/core/math.h); distances in scene
// units, masses in kilograms, angles in degrees.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "platform/core/math.h"

namespace eng::physics {

// Generation-checked body handle, the same scheme as eng::ObjectId: once a body
// is removed its slot's generation moves on, and every call with the old handle
// is a no-op (setters) or returns a default (getters).
struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 is never a live generation: a default BodyId is none
    constexpr bool IsNone() const { return generation == 0; }
    constexpr explicit operator bool() const { return generation != 0; }
    constexpr bool operator==(const BodyId&) const = default;
    constexpr uint64_t Packed() const { return (static_cast<uint64_t>(generation) << 32) | index; }
};

// A group of bodies that move together (physics_world.h); same scheme as BodyId.
struct GroupId {
    uint32_t index = 0;
    uint32_t generation = 0;
    constexpr bool IsNone() const { return generation == 0; }
    constexpr explicit operator bool() const { return generation != 0; }
    constexpr bool operator==(const GroupId&) const = default;
};

// ---- Layers -----------------------------------------------------------------
// A body sits on one layer 0..31 and collides with the layers in its mask (both
// bodies' masks must agree, and so must the world's layer matrix). Queries take
// a mask of the layers they may hit.
inline constexpr int kLayerCount = 32;
inline constexpr int kDefaultLayer = 0;
// Bodies on this layer are skipped by queries that use the default mask, e.g.
// the player's own trigger helpers; they still collide normally.
inline constexpr int kIgnoreQueriesLayer = 2;
inline constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t LayerBit(int layer) { return (layer >= 0 && layer < kLayerCount) ? (1u << layer) : 0u; }
inline constexpr uint32_t kDefaultQueryLayers = kAllLayers & ~LayerBit(kIgnoreQueriesLayer);

// Queries longer than this are cut to it: Bullet's single-precision rays lose
// all accuracy over astronomically long segments.
inline constexpr float kMaxQueryDistance = 100000.0f;

// ---- Shapes -----------------------------------------------------------------

struct BoxShape {
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};
};

struct SphereShape {
    float radius = 0.5f;
};

// Along the body's local Y axis; `height` is tip to tip (caps included) and is
// raised to 2 * radius when smaller.
struct CapsuleShape {
    float radius = 0.5f;
    float height = 2.0f;
};

// A regular grid of heights. The body's position is the grid's origin: sample
// (column c, row r) sits at local (c * sizeX / (columns - 1), heights[r * columns
// + c], r * sizeZ / (rows - 1)), so columns run along +X and rows along +Z.
// Each cell is split into two triangles along the diagonal from sample (c, r)
// to (c + 1, r + 1); a rendered terrain should split its quads the same way.
// Needs at least 2 x 2 samples; static only.
struct HeightFieldShape {
    int columns = 0;
    int rows = 0;
    std::vector<float> heights;  // columns * rows values, row by row
    float sizeX = 0;
    float sizeZ = 0;
};

// Triangles as index triples into `vertices`; the winding does not matter for
// rays, sweeps or contacts. Static or kinematic only (not dynamic).
struct TriangleMeshShape {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
};

using Shape = std::variant<BoxShape, SphereShape, CapsuleShape, HeightFieldShape, TriangleMeshShape>;

// ---- Bodies -----------------------------------------------------------------

// Static: never moves unless SetTransform places it. Dynamic: moved by gravity
// and contacts. Kinematic: moved only by SetTransform, pushes dynamic bodies.
enum class Motion : uint8_t { Static, Dynamic, Kinematic };

struct BodyDesc {
    Shape shape = BoxShape{};
    Motion motion = Motion::Static;
    float mass = 1.0f;  // kilograms, > 0; read for dynamic bodies (and kept for SetKinematic(false))
    Vec3 position;
    Quat rotation;
    // Triggers take part in no collision response; they report enter and exit.
    bool isTrigger = false;
    int layer = kDefaultLayer;
    uint32_t collidesWith = kAllLayers;
    uint64_t userData = 0;  // the engine stores its object id here
    float friction = 0.5f;
    float restitution = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
};

struct Pose {
    Vec3 position;
    Quat rotation;
};

// ---- Queries ----------------------------------------------------------------

// The engine's default handling of trigger volumes is Ignore: queries do not
// hit triggers unless they ask for them.
enum class QueryTriggers : uint8_t { Ignore, Collide };

struct RayHit {
    Vec3 point;          // where the ray (or the cast sphere's surface) met the body
    Vec3 normal;         // unit surface normal at `point`, facing the query
    float distance = 0;  // along the query direction from its origin (for a sphere, how far its centre travelled)
    BodyId body;
    uint64_t userData = 0;
};

// ---- Notifications ----------------------------------------------------------

enum class PhysicsEventType : uint8_t { ContactBegin, ContactEnd, TriggerEnter, TriggerExit };

// For trigger events `a` is the trigger and `b` the body that entered or left
// it (when both are triggers, `a` is the one created first). For contacts the
// order is creation order. userData is copied so the event stays readable even
// if a body is removed before the engine dispatches it.
struct PhysicsEvent {
    PhysicsEventType type = PhysicsEventType::ContactBegin;
    BodyId a;
    BodyId b;
    uint64_t userDataA = 0;
    uint64_t userDataB = 0;
};

// ---- Character capsule -------------------------------------------------------

struct CharacterDesc {
    Vec3 position;  // the capsule's centre
    float radius = 0.4f;
    float height = 1.8f;            // tip to tip
    float stepHeight = 0.35f;       // ledges up to this high are climbed; the capsule snaps down as far on descents
    float maxSlopeDegrees = 45.0f;  // steeper ground is a wall the capsule slides down
    float skinWidth = 0.02f;        // gap kept to surfaces so the next sweep starts clear
    float gravity = -9.81f;         // units/s^2 along Y, added to the vertical velocity on every Move
    int layer = kDefaultLayer;
    uint32_t collidesWith = kAllLayers;
    uint64_t userData = 0;
};

struct CharacterMoveResult {
    Vec3 position;  // the capsule's centre after the move
    bool isGrounded = false;
    bool hitSides = false;  // a wall (or too steep a slope) stopped part of the horizontal move
    bool hitAbove = false;  // a ceiling stopped an upward move; the vertical velocity was cleared
    Vec3 groundNormal;      // valid when isGrounded
};

// ---- Raycast vehicle ----------------------------------------------------------
// A car on a dynamic chassis body: each wheel is a ray cast down from its
// connection point that pushes the chassis up like a spring and grips the
// ground sideways and along its rolling direction. The chassis keeps its own
// box (or other) shape for contacts; the wheels have none.

// Same generation scheme as BodyId.
struct VehicleId {
    uint32_t index = 0;
    uint32_t generation = 0;
    constexpr bool IsNone() const { return generation == 0; }
    constexpr explicit operator bool() const { return generation != 0; }
    constexpr bool operator==(const VehicleId&) const = default;
};

struct WheelDesc {
    Vec3 connection;  // where the suspension is fixed, in the chassis frame (X right, Z forward)
    float radius = 0.42f;
    float suspensionRestLength = 0.3f;  // spring length at rest, units
};

struct VehicleDesc {
    std::vector<WheelDesc> wheels;
    float suspensionStiffness = 30;  // spring rate per unit of chassis mass
    float dampingCompression = 2.3f;
    float dampingRelaxation = 4.4f;
    float maxSuspensionTravel = 0.3f;  // units the spring may compress
    float frictionSlip = 1.8f;         // tyre grip; higher holds the line in turns
    float rollInfluence = 0.1f;        // 0: side forces at the ground (rolls over easily), 1: at the centre of mass
    uint32_t groundLayers = kDefaultQueryLayers;  // what the wheel rays stand on
};

struct WheelState {
    Vec3 position;               // the wheel's centre, world
    float suspensionLength = 0;  // current spring length, units
    float steeringDegrees = 0;   // positive turns to the right
    float spinDegrees = 0;       // rolling angle, growing while the car rolls forward
    bool inContact = false;
};

}  // namespace eng::physics

template <>
struct std::hash<eng::physics::BodyId> {
    size_t operator()(const eng::physics::BodyId& id) const noexcept { return std::hash<uint64_t>{}(id.Packed()); }
};
