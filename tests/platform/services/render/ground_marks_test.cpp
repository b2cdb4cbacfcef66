// Trails painted into the ground's mask: full along the middle, nothing
// beyond half the width, texels where a texture sampling the terrain's square
// finds them, and a clipped or empty trail list handled.
#include <gtest/gtest.h>

#include <vector>

#include "platform/services/render/ground_marks.h"

using namespace eng;

namespace {

// The mask's value at a world x, z (the nearest texel) of a 100 x 100 square
// from (-50, -50), 100 texels a side: texel i covers [i - 50, i - 49).
uint8_t At(const std::vector<uint8_t>& mask, float x, float z) {
    const int ix = static_cast<int>(x + 50), iz = static_cast<int>(z + 50);
    return mask[static_cast<size_t>(iz) * 100 + static_cast<size_t>(ix)];
}

}  // namespace

TEST(GroundMarks, ATrailIsFullAlongItsMiddleEasesOutAndEndsAtHalfItsWidth) {
    std::vector<uint8_t> mask;
    // Along z = 0.5 (texel centres), from x = -30 to 30, 8 wide; and a bend
    // up to (30, 30).
    const RenderTrail trails[] = {{{-30.5f, 0.5f}, {30.5f, 0.5f}, 8}, {{30.5f, 0.5f}, {30.5f, 30.5f}, 8}};
    PaintTrails(trails, {-50, 7, -50}, 100, 100, 100, mask);
    ASSERT_EQ(mask.size(), 100u * 100u);
    EXPECT_EQ(At(mask, 0, 0), 255);
    EXPECT_EQ(At(mask, -20, 1.9f), 255);     // within the middle half (2 either side)
    const uint8_t edge = At(mask, 0, 3.5f);  // 3 from the line: 3/4 of the half width
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 200);
    EXPECT_EQ(At(mask, 0, 5), 0);      // beyond half the width
    EXPECT_EQ(At(mask, -36, 0), 0);    // past the trail's end
    EXPECT_EQ(At(mask, 30, 20), 255);  // the second leg
    EXPECT_EQ(At(mask, 10, 20), 0);    // inside the bend, far from both
    // The texel centres are half a texel in from the square's corner.
    EXPECT_EQ(At(mask, -50, -50), 0);

    // A trail running off the square paints only what lies on it; no trails
    // or a zero width paint nothing; the mask keeps its size.
    const RenderTrail off[] = {{{-80, 40.5f}, {80, 40.5f}, 6}, {{0, -20}, {0, 20}, 0}};
    PaintTrails(off, {-50, 0, -50}, 100, 100, 100, mask);
    EXPECT_EQ(At(mask, -49.5f, 40), 255);
    EXPECT_EQ(At(mask, 49.5f, 40), 255);
    EXPECT_EQ(At(mask, 0, 0), 0);
    PaintTrails({}, {-50, 0, -50}, 100, 100, 100, mask);
    EXPECT_EQ(mask.size(), 100u * 100u);
    for (uint8_t m : mask) ASSERT_EQ(m, 0);
}
