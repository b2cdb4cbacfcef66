// Terrain: a height field generated from a few designer numbers, so a level's
// ground is data without an art file. Physics, navigation and the renderer all
// read the same heights through this component.
//
// The grid covers [origin.x, origin.x + size.x] x [origin.z, origin.z + size.z]
// where origin = the object's position - (size.x/2, 0, size.z/2). Heights are
// world units above the object's position.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

class Terrain : public Component {
public:
    Vec2 size{400, 400};        // world units in x and z
    int resolution = 129;       // samples per side (2..1025)
    float hillHeight = 14;      // amplitude of the rolling hills
    float hillScale = 90;       // world units per hill
    int seed = 7;
    float flatRadius = 40;      // flattened play area around the centre
    float shoreWidth = 30;      // ground falls below `waterLevel` over this band at the edges
    float waterLevel = -1.5f;
    float shoreDepth = 5;       // depth of the ground at the very edge, below the water
    // A river: a channel cut along a line through local (x, z) points. Its bed
    // lies `riverDepth` below `waterLevel` across `riverWidth`, and the ground
    // rises back to the hills over `riverBankWidth` on either side. Fewer than
    // two points, or a width of 0, cut nothing.
    std::vector<Vec2> riverPath;
    float riverWidth = 0;
    float riverDepth = 1;
    float riverBankWidth = 6;

    static void Describe(TypeBuilder<Terrain>& t);
    void Awake() override;

    // Height in world units at a world x, z (bilinear); edges clamp.
    float HeightAt(float x, float z) const;
    Vec3 NormalAt(float x, float z) const;
    const std::vector<float>& heights() const { return heights_; }  // row-major, z rows of x
    Vec3 origin() const;
    // Distance in x and z from a world point to the river's centre line; a
    // very large number without a river.
    float RiverDistance(float x, float z) const;
    // Bumped each time the heights are rebuilt.
    uint64_t version() const { return version_; }
    void Rebuild();

private:
    std::vector<float> heights_;
    uint64_t version_ = 0;
};

// A flat water plane; drawn by the renderer, read by swimming.
class Water : public Component {
public:
    Vec2 size{600, 600};
    static void Describe(TypeBuilder<Water>& t) { t.field("size", &Water::size); }
    float level() const { return transform().position().y; }
};

// One bone of the model multiplied by a colour on top of `tint` (a skin), or
// with `replace` shown in that colour outright (an eye whose own colour is
// not white). Bones are named in the model's description.
struct ModelPartTint {
    std::string part;
    Color tint = Color::White();
    bool replace = false;
    static void Describe(RecordBuilder<ModelPartTint>& r) {
        r.field("part", &ModelPartTint::part);
        r.field("tint", &ModelPartTint::tint);
        r.field("replace", &ModelPartTint::replace);
    }
};

// What to draw for an object: a model by name ("raptor", "tree", any model
// under assets/models/) or a plain shape ("box", "sphere", ...), a tint and a
// scale. Pure data: the renderer reads it.
//
// Which pose an animated model shows comes from the object's Animator (or its
// parent's): by default the current animation state's name is the pose name
// (a state "Run" shows the model's pose "Run"). `poseFrom` names a parameter
// instead: an int parameter shows poses[value], a bool shows poses[0] when
// false and poses[1] when true. Without an Animator, the clip the object's
// ClipAnimation is fading in names the pose ("shoot" shows the pose "shoot").
// A state, value or clip with no pose of that name, or neither source, falls
// back to idle, walk or run by ground speed.
class Model : public Component {
public:
    std::string kind = "box";
    Color tint{1, 1, 1, 1};
    Vec3 size{1, 1, 1};
    std::string poseFrom;            // "" = the current state; else an Animator parameter name
    std::vector<std::string> poses;  // pose names by parameter value, for `poseFrom`
    std::vector<ModelPartTint> partTints;  // unknown bone names are ignored
    float sway = 0;  // how far a scene's Weather wind bends it: 0 rigid, 1 a palm
    static void Describe(TypeBuilder<Model>& t) {
        t.field("kind", &Model::kind);
        t.field("tint", &Model::tint);
        t.field("size", &Model::size);
        t.field("poseFrom", &Model::poseFrom);
        t.field("poses", &Model::poses);
        t.field("partTints", &Model::partTints);
        t.field("sway", &Model::sway);
    }
};

// A view into the scene. The renderer draws from the object tagged
// "MainCamera"; rays "from the view" start at its position along its forward.
class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 1000;
    static void Describe(TypeBuilder<Camera>& t) {
        t.field("fieldOfView", &Camera::fieldOfView);
        t.field("nearClip", &Camera::nearClip);
        t.field("farClip", &Camera::farClip);
    }
};

// Puts its object on the first Terrain's surface (plus `offset`) when created,
// so level data can place props by x and z alone.
class SnapToGround : public Component {
public:
    float offset = 0;
    static void Describe(TypeBuilder<SnapToGround>& t) { t.field("offset", &SnapToGround::offset); }
    void Awake() override;
};

// Registers Terrain, Water, Model, Camera, SnapToGround, PropScatter
// (prop_scatter.h) and Weather (weather.h).
void RegisterWorldKinds();

}  // namespace eng
