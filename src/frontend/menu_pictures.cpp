/*
 * Builds the front end's pictures from filled shapes and registers them by name. Coordinates are
 * fractions of the picture, with x running right and y running down from the top left corner, and
 * colours end in an opacity. Shapes are listed from back to front, so the order of the calls is
 * part of each drawing. AddMenuPictures calls each builder once per picture or state and hands the
 * result to the UI service's catalog.
 */
#include "frontend/menu_pictures.h"

#include <cmath>

#include "platform/services/ui/picture_catalog.h"
#include "platform/services/ui/ui_service.h"

namespace frontend {

namespace {

using eng::Color;
using eng::Picture;
using eng::Vec2;

constexpr Color kSky{0.45f, 0.72f, 0.95f, 1}, kSkyLow{0.72f, 0.86f, 0.97f, 1};
constexpr Color kSun{1.0f, 0.86f, 0.35f, 1};

// A raptor mid-stride on a jungle ridge at sunset.
Picture RaptorRun() {
    Picture p;
    // The bands overlap from 0.35 to 0.6, where the later, paler one covers the first.
    p.Rect({0, 0}, {1, 0.6f}, {0.98f, 0.62f, 0.32f, 1}).Rect({0, 0.35f}, {1, 0.7f}, {0.99f, 0.78f, 0.45f, 1});
    p.Ellipse({0.62f, 0.18f}, {0.86f, 0.5f}, {1.0f, 0.93f, 0.6f, 1});
    // Both ellipses reach past the picture's edges, so only their upper arcs show as hills; the
    // dark strip from 0.85 down covers their lower parts.
    p.Ellipse({-0.2f, 0.55f}, {0.6f, 1.2f}, {0.16f, 0.42f, 0.2f, 1})
        .Ellipse({0.4f, 0.6f}, {1.3f, 1.25f}, {0.12f, 0.35f, 0.17f, 1});
    p.Rect({0, 0.85f}, {1, 1}, {0.09f, 0.27f, 0.12f, 1});
    const Color body{0.18f, 0.2f, 0.16f, 1};
    p.Triangle({0.08f, 0.42f}, {0.36f, 0.5f}, {0.36f, 0.6f}, body);    // tail
    p.Ellipse({0.3f, 0.44f}, {0.62f, 0.66f}, body);                    // body
    p.Triangle({0.54f, 0.5f}, {0.68f, 0.3f}, {0.62f, 0.52f}, body);    // neck
    p.Ellipse({0.62f, 0.24f}, {0.8f, 0.36f}, body);                    // head
    p.Triangle({0.74f, 0.3f}, {0.86f, 0.33f}, {0.75f, 0.35f}, body);   // snout
    p.Triangle({0.4f, 0.6f}, {0.48f, 0.6f}, {0.34f, 0.86f}, body);     // back leg
    p.Triangle({0.5f, 0.6f}, {0.57f, 0.6f}, {0.62f, 0.86f}, body);     // front leg
    p.Ellipse({0.7f, 0.27f}, {0.72f, 0.29f}, {0.95f, 0.3f, 0.2f, 1});  // eye
    return p;
}

// A safari jeep in the desert under a smoking volcano.
Picture JeepSafari() {
    Picture p;
    p.Rect({0, 0}, {1, 0.4f}, kSky).Rect({0, 0.35f}, {1, 0.65f}, kSkyLow);
    p.Ellipse({0.08f, 0.06f}, {0.22f, 0.3f}, kSun);
    p.Triangle({0.45f, 0.65f}, {0.68f, 0.2f}, {0.95f, 0.65f}, {0.42f, 0.3f, 0.25f, 1});
    // The smoke's opacity of 0.8 lets the sky through. It ends at 0.22, just below the volcano's
    // peak at 0.2, so the two touch.
    p.Ellipse({0.62f, 0.04f}, {0.8f, 0.22f}, {0.55f, 0.55f, 0.58f, 0.8f});
    // The sand starts at 0.62 and hides the volcano's foot, which reaches down to 0.65.
    p.Rect({0, 0.62f}, {1, 1}, {0.9f, 0.74f, 0.45f, 1}).Rect({0, 0.86f}, {1, 1}, {0.82f, 0.64f, 0.36f, 1});
    const Color paint{0.3f, 0.45f, 0.22f, 1};
    p.Rect({0.18f, 0.6f}, {0.74f, 0.8f}, paint);                      // body
    p.Rect({0.3f, 0.46f}, {0.56f, 0.62f}, {0.25f, 0.38f, 0.18f, 1});  // cab
    p.Rect({0.33f, 0.49f}, {0.53f, 0.58f}, {0.7f, 0.88f, 0.98f, 1});  // window
    p.Rect({0.72f, 0.64f}, {0.78f, 0.7f}, {1.0f, 0.95f, 0.6f, 1});    // lamp
    // `x` is the left edge of a tyre 0.14 wide, with the hub inset by 0.04 on each side. For 0.24
    // the tyre spans 0.24 to 0.38 and the hub 0.28 to 0.34. The wheels come after the body so that
    // they cover its lower edge.
    for (float x : {0.24f, 0.58f}) {
        p.Ellipse({x, 0.72f}, {x + 0.14f, 0.92f}, {0.1f, 0.1f, 0.1f, 1});
        p.Ellipse({x + 0.04f, 0.77f}, {x + 0.1f, 0.87f}, {0.6f, 0.6f, 0.6f, 1});
    }
    return p;
}

// A fossil skull and bones in layered rock, with a shovel.
Picture FossilDig() {
    Picture p;
    p.Rect({0, 0}, {1, 0.25f}, kSky);
    const Color strata[] = {
        {0.62f, 0.45f, 0.3f, 1}, {0.55f, 0.38f, 0.25f, 1}, {0.66f, 0.5f, 0.34f, 1}, {0.48f, 0.33f, 0.22f, 1}};
    // Four equal layers share the 0.75 below the sky, 0.1875 each: layer 1 runs from 0.4375 to
    // 0.625, and layer 3 ends exactly at 1.
    for (int i = 0; i < 4; ++i) p.Rect({0, 0.25f + 0.1875f * i}, {1, 0.25f + 0.1875f * (i + 1)}, strata[i]);
    const Color bone{0.95f, 0.92f, 0.82f, 1}, socket{0.35f, 0.24f, 0.16f, 1};
    p.Ellipse({0.22f, 0.4f}, {0.62f, 0.72f}, bone);                 // skull
    p.Triangle({0.58f, 0.5f}, {0.86f, 0.6f}, {0.58f, 0.7f}, bone);  // jaw
    p.Ellipse({0.32f, 0.48f}, {0.42f, 0.58f}, socket);
    p.Ellipse({0.46f, 0.6f}, {0.52f, 0.66f}, socket);
    for (int i = 0; i < 4; ++i) {
        // Teeth are 0.04 wide at a step of 0.06, leaving gaps of 0.02; the last spans 0.8 to 0.84,
        // short of the jaw's tip at 0.86.
        const float x = 0.62f + 0.06f * i;
        p.Triangle({x, 0.6f}, {x + 0.04f, 0.6f}, {x + 0.02f, 0.66f}, bone);  // teeth
    }
    p.Rect({0.1f, 0.82f}, {0.5f, 0.86f}, bone)
        .Ellipse({0.06f, 0.8f}, {0.13f, 0.88f}, bone)
        .Ellipse({0.47f, 0.8f}, {0.54f, 0.88f}, bone);
    p.Rect({0.82f, 0.05f}, {0.85f, 0.4f}, {0.45f, 0.3f, 0.15f, 1});  // shovel handle
    // The blade points down, centred on the handle at x = 0.835, and starts at 0.38 to overlap the
    // handle's end at 0.4.
    p.Triangle({0.76f, 0.38f}, {0.91f, 0.38f}, {0.835f, 0.52f}, {0.6f, 0.62f, 0.66f, 1});
    return p;
}

// A wrapped gift; gold with a red ribbon when a reward waits, grey with a
// clock face when it does not.
Picture Gift(bool ready) {
    Picture p;
    // Both states use the same box, lid and ribbon shapes and differ in colour and the clock, so
    // the gift keeps its place when one picture replaces the other.
    const Color box = ready ? Color{0.98f, 0.78f, 0.2f, 1} : Color{0.55f, 0.56f, 0.6f, 1};
    const Color lid = ready ? Color{1.0f, 0.86f, 0.35f, 1} : Color{0.65f, 0.66f, 0.7f, 1};
    const Color ribbon = ready ? Color{0.85f, 0.15f, 0.2f, 1} : Color{0.38f, 0.39f, 0.43f, 1};
    p.Rect({0.14f, 0.42f}, {0.86f, 0.92f}, box).Rect({0.08f, 0.3f}, {0.92f, 0.44f}, lid);
    p.Rect({0.44f, 0.3f}, {0.56f, 0.92f}, ribbon);
    // The bow's two halves mirror each other about x = 0.5: 0.2 against 0.8, and 0.26 against
    // 0.74.
    p.Triangle({0.5f, 0.3f}, {0.2f, 0.1f}, {0.26f, 0.32f}, ribbon)
        .Triangle({0.5f, 0.3f}, {0.8f, 0.1f}, {0.74f, 0.32f}, ribbon);
    if (!ready) {
        // The face is centred on (0.76, 0.7), where the two hands meet, one pointing up and one
        // right.
        p.Ellipse({0.56f, 0.5f}, {0.96f, 0.9f}, {0.95f, 0.95f, 0.95f, 1});
        p.Rect({0.75f, 0.56f}, {0.77f, 0.71f}, {0.15f, 0.15f, 0.15f, 1})
            .Rect({0.75f, 0.69f}, {0.88f, 0.71f}, {0.15f, 0.15f, 0.15f, 1});
    }
    return p;
}

// Soft rings of light, brightest in the middle.
Picture Glow() {
    Picture p;
    // Each disc is inset 0.09 further than the last, the smallest spanning 0.36 to 0.64. The rim
    // gets one layer of opacity 0.18 and the middle all five, about 0.63 in total with ordinary
    // blending (1 - 0.82^5).
    for (int i = 0; i < 5; ++i) {
        const float inset = 0.09f * static_cast<float>(i);
        p.Ellipse({inset, inset}, {1 - inset, 1 - inset}, {1.0f, 0.9f, 0.4f, 0.18f});
    }
    return p;
}

// A thick straight stroke from `a` to `b`, as two triangles.
void Stroke(Picture& p, Vec2 a, Vec2 b, float width, Color color) {
    // `n` is the stroke's direction turned a quarter and scaled to half the width: from (0, 0) to
    // (1, 0) with width 0.1 it is (0, 0.05). The end points must differ, because the length is a
    // divisor.
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    const Vec2 n{-dy / len * width * 0.5f, dx / len * width * 0.5f};
    const Vec2 a0{a.x + n.x, a.y + n.y}, a1{a.x - n.x, a.y - n.y}, b0{b.x + n.x, b.y + n.y}, b1{b.x - n.x, b.y - n.y};
    // The two triangles share the diagonal from a0 to b1 and together fill the whole rectangle.
    p.Triangle(a0, b0, b1, color).Triangle(a0, b1, a1, color);
}

constexpr Color kIcon{0.96f, 0.96f, 0.92f, 1}, kOffMark{0.9f, 0.2f, 0.2f, 1};

// A loudspeaker with sound bars, or crossed out.
Picture Speaker(bool on) {
    Picture p;
    p.Rect({0.14f, 0.38f}, {0.32f, 0.62f}, kIcon).Triangle({0.2f, 0.5f}, {0.55f, 0.14f}, {0.55f, 0.86f}, kIcon);
    if (on) {
        p.Rect({0.64f, 0.4f}, {0.7f, 0.6f}, kIcon).Rect({0.76f, 0.3f}, {0.82f, 0.7f}, kIcon);
    } else {
        // The cross takes the place of the sound bars, its two strokes mirrored about y = 0.5.
        Stroke(p, {0.64f, 0.34f}, {0.9f, 0.66f}, 0.08f, kOffMark);
        Stroke(p, {0.64f, 0.66f}, {0.9f, 0.34f}, 0.08f, kOffMark);
    }
    return p;
}

// Two beamed notes, or the same struck through.
Picture Notes(bool on) {
    Picture p;
    // The right note sits 0.08 higher than the left, and its stem and the beam's right end are
    // raised by the same amount, so the parts stay joined.
    p.Ellipse({0.16f, 0.64f}, {0.4f, 0.84f}, kIcon).Ellipse({0.56f, 0.56f}, {0.8f, 0.76f}, kIcon);
    p.Rect({0.34f, 0.2f}, {0.4f, 0.74f}, kIcon).Rect({0.74f, 0.12f}, {0.8f, 0.66f}, kIcon);
    Stroke(p, {0.37f, 0.22f}, {0.77f, 0.14f}, 0.1f, kIcon);
    // Drawn last so that the strike lies over the notes.
    if (!on) Stroke(p, {0.12f, 0.88f}, {0.88f, 0.12f}, 0.09f, kOffMark);
    return p;
}

}  // namespace

void AddMenuPictures(eng::Engine& engine) {
    eng::UiService* ui = engine.service<eng::UiService>();
    if (!ui) return;
    eng::PictureCatalog& pictures = ui->pictures();
    // The indices must follow the order of names in kPromoPictures, or a promotion would show
    // another one's picture.
    pictures.Add(kPromoPictures[0], RaptorRun());
    pictures.Add(kPromoPictures[1], JeepSafari());
    pictures.Add(kPromoPictures[2], FossilDig());
    pictures.Add(kRewardReadyPicture, Gift(true));
    pictures.Add(kRewardWaitingPicture, Gift(false));
    pictures.Add(kRewardGlowPicture, Glow());
    pictures.Add(kSoundOnPicture, Speaker(true));
    pictures.Add(kSoundOffPicture, Speaker(false));
    pictures.Add(kMusicOnPicture, Notes(true));
    pictures.Add(kMusicOffPicture, Notes(false));
}

}  // namespace frontend
