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
    Vec2 size{400, 400};    // world units in x and z
    int resolution = 129;   // samples per side (2..1025)
    float hillHeight = 14;  // amplitude of the rolling hills
    float hillScale = 90;   // world units per hill
    int seed = 7;
    float flatRadius = 40;  // flattened play area around the centre
    float shoreWidth = 30;  // ground falls below `waterLevel` over this band at the edges
    float waterLevel = -1.5f;
    float shoreDepth = 5;  // depth of the ground at the very edge, below the water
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

}  // namespace eng
