/*
 * Draws the level HUD's pictures from simple shapes in a unit square with (0, 0) at the top left
 * and y growing downwards, so sizes are fractions of the widget. Later shapes lie over earlier
 * ones, which makes the order of calls part of each drawing. AddHudPictures stores the results
 * under their names and leaves names already in the catalog alone.
 */
#include "level/hud_pictures.h"
#include "platform/core/math.h"

#include <cmath>
#include <string>

namespace level {

namespace {

using eng::kPi;

// Kept as lasting strings because HurtPictureName hands out pointers into them. There must be
// kHurtDirections names, in clockwise order.
const std::string kHurtNames[kHurtDirections] = {"hud_hurt_0",  "hud_hurt_1",  "hud_hurt_2",  "hud_hurt_3",
                                                 "hud_hurt_4",  "hud_hurt_5",  "hud_hurt_6",  "hud_hurt_7",
                                                 "hud_hurt_8",  "hud_hurt_9",  "hud_hurt_10", "hud_hurt_11",
                                                 "hud_hurt_12", "hud_hurt_13", "hud_hurt_14", "hud_hurt_15"};

// A point at `angle` (0 up, clockwise) and radius `r` from the centre.
eng::Vec2 At(float angle, float r) { return {0.5f + r * std::sin(angle), 0.5f - r * std::cos(angle)}; }

eng::Picture Coin() {
    eng::Picture p;
    p.Ellipse({0, 0}, {1, 1}, {0.55f, 0.38f, 0.05f, 1});
    // Leaves a rim 0.08 wide of the dark disc beneath.
    p.Ellipse({0.08f, 0.08f}, {0.92f, 0.92f}, {1, 0.8f, 0.2f, 1});
    p.Ellipse({0.22f, 0.22f}, {0.78f, 0.78f}, {0.92f, 0.66f, 0.1f, 1});
    p.Rect({0.44f, 0.3f}, {0.56f, 0.7f}, {1, 0.9f, 0.45f, 1});
    return p;
}

eng::Picture Radar() {
    eng::Picture p;
    p.Ellipse({0, 0}, {1, 1}, {0.9f, 0.95f, 0.9f, 0.5f});
    p.Ellipse({0.02f, 0.02f}, {0.98f, 0.98f}, {0.02f, 0.1f, 0.04f, 0.62f});
    p.Ellipse({0.25f, 0.25f}, {0.75f, 0.75f}, {0.5f, 0.8f, 0.5f, 0.35f});
    // Darkens the inside of the disc before it and spares a band 0.01 wide, which reads as a ring
    // at half the radar's radius.
    p.Ellipse({0.26f, 0.26f}, {0.74f, 0.74f}, {0.02f, 0.1f, 0.04f, 0.62f});
    p.Rect({0.497f, 0.05f}, {0.503f, 0.95f}, {0.5f, 0.8f, 0.5f, 0.3f});
    p.Rect({0.05f, 0.497f}, {0.95f, 0.503f}, {0.5f, 0.8f, 0.5f, 0.3f});
    // The player, looking up the disc.
    p.Triangle({0.5f, 0.42f}, {0.46f, 0.54f}, {0.54f, 0.54f}, {1, 1, 1, 0.95f});
    return p;
}

eng::Picture Blip() {
    eng::Picture p;
    p.Ellipse({0, 0}, {1, 1}, {0, 0, 0, 0.7f});
    // White takes on the image's colour, while the black rim stays dark under any tint.
    p.Ellipse({0.18f, 0.18f}, {0.82f, 0.82f}, {1, 1, 1, 1});
    return p;
}

eng::Picture CrosshairTicks() {
    // Four short ticks round the centre, white on a dark edge, leaving the
    // dot itself clear: they read on sky, grass and shadow alike.
    eng::Picture p;
    const eng::Color edge{0, 0, 0, 0.75f}, face{1, 1, 1, 0.95f};
    p.Rect({0.46f, 0.0f}, {0.54f, 0.34f}, edge).Rect({0.46f, 0.66f}, {0.54f, 1.0f}, edge);
    p.Rect({0.0f, 0.46f}, {0.34f, 0.54f}, edge).Rect({0.66f, 0.46f}, {1.0f, 0.54f}, edge);
    // The white faces are inset by 0.02 at the sides and 0.03 at the ends, which leaves the dark
    // edge showing all round.
    p.Rect({0.48f, 0.03f}, {0.52f, 0.31f}, face).Rect({0.48f, 0.69f}, {0.52f, 0.97f}, face);
    p.Rect({0.03f, 0.48f}, {0.31f, 0.52f}, face).Rect({0.69f, 0.48f}, {0.97f, 0.52f}, face);
    return p;
}

eng::Picture Vignette() {
    // Bands that thicken towards the edges; the image's colour tints them.
    eng::Picture p;
    constexpr int kBands = 6;
    for (int i = 0; i < kBands; ++i) {
        // Depths run 0.18, 0.15 and so on to 0.03, all measured from the edge, so the outermost
        // strip lies under six layers and the innermost under one.
        const float w = 0.03f * static_cast<float>(kBands - i);
        const eng::Color c{1, 1, 1, 0.16f};
        p.Rect({0, 0}, {1, w}, c).Rect({0, 1 - w}, {1, 1}, c);
        // The side strips stop short of the top and bottom ones, so a band does not cover its own
        // corners twice.
        p.Rect({0, w}, {w * 0.7f, 1 - w}, c).Rect({1 - w * 0.7f, w}, {1, 1 - w}, c);
    }
    return p;
}

eng::Picture HurtArc(int direction) {
    // A red crescent near the edge of the image, centred on its direction.
    eng::Picture p;
    // Direction 4 of 16 gives a quarter turn, which is the right-hand side.
    const float centre = 2 * kPi * static_cast<float>(direction) / kHurtDirections;
    constexpr int kSteps = 6;
    constexpr float kHalf = 0.42f;  // radians either side
    for (int i = 0; i < kSteps; ++i) {
        const float a0 = centre - kHalf + 2 * kHalf * static_cast<float>(i) / kSteps;
        const float a1 = centre - kHalf + 2 * kHalf * static_cast<float>(i + 1) / kSteps;
        const float mid = 1 - std::fabs((a0 + a1) * 0.5f - centre) / kHalf;  // thickest in the middle
        // The inner edge moves from about 0.45 in the end steps to 0.41 in the middle ones, while
        // the outer edge stays at 0.49.
        const float inner = 0.46f - 0.06f * mid;
        const eng::Color c{1, 1, 1, 0.9f};
        // Two triangles form one four-sided piece of the crescent.
        p.Triangle(At(a0, inner), At(a1, inner), At(a0, 0.49f), c)
            .Triangle(At(a1, inner), At(a1, 0.49f), At(a0, 0.49f), c);
    }
    // The point of the arrow.
    p.Triangle(At(centre - 0.08f, 0.4f), At(centre + 0.08f, 0.4f), At(centre, 0.34f), {1, 1, 1, 0.9f});
    return p;
}

}  // namespace

const char* HurtPictureName(int direction) {
    // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 15,
    // and 16 becomes 0.
    const int d = ((direction % kHurtDirections) + kHurtDirections) % kHurtDirections;
    return kHurtNames[d].c_str();
}

void AddHudPictures(eng::PictureCatalog& pictures) {
    if (!pictures.Has(kCoinPicture)) pictures.Add(kCoinPicture, Coin());
    if (!pictures.Has(kRadarPicture)) pictures.Add(kRadarPicture, Radar());
    if (!pictures.Has(kRadarBlipPicture)) pictures.Add(kRadarBlipPicture, Blip());
    if (!pictures.Has(kCrosshairTicksPicture)) pictures.Add(kCrosshairTicksPicture, CrosshairTicks());
    if (!pictures.Has(kVignettePicture)) pictures.Add(kVignettePicture, Vignette());
    for (int d = 0; d < kHurtDirections; ++d)
        if (!pictures.Has(HurtPictureName(d))) pictures.Add(HurtPictureName(d), HurtArc(d));
}

}  // namespace level
